// refrender --replay: draws every tick of a recording with the display's
// own frame code, following the recorded unit changes and repaints, and
// writes the frames as PNG files or as raw RGB for a video encoder.
#include "replay.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <memory>

#include "base/geometry.h"
#include "gfx/pixel_surface.h"
#include "gfx/zoom_surface.h"
#include "link/command_channel.h"
#include "link/snapshot.h"
#include "link/work_area.h"
#include "panels/background.h"
#include "panels/buttons.h"
#include "panels/caches.h"
#include "panels/display_run.h"
#include "panels/frame.h"
#include "panels/layout.h"
#include "png_writer.h"
#include "record/export_csv.h"
#include "record/export_midi.h"
#include "record/record_format.h"
#include "record/replay_delay.h"
#include "os_process.h"
#include "recording_sound.h"
#include "recording_survey.h"
#include "theme_files.h"
#include "video.h"
#include "video_fit_scale.h"
#include "video_frames.h"
#include "video_plan.h"
#include "video_row_map.h"

namespace {

// Shares its name with the text in refrender.cpp; the unnamed namespaces keep the two apart, and
// main gets this one through ReplayUsage.
const char Usage[] =
    "usage: refrender --replay FILE.zrec (--png DIR | --raw [--planar] [--pad WxH+X+Y] [--zero-copy] | --info) [--zoom 1-4] [--from S] [--to S]\n"
    "                 [--rows used|LIST] [--scale-to WxH] [--theme NAME|FILE]\n"
    "       refrender --replay FILE.zrec [--midi OUT.mid] [--csv OUT.csv]\n"
    "       refrender --replay FILE.zrec --wav OUT.wav [--from S] [--to S]\n"
    "  Draws every recorded tick as ZORVANE's window showed it (with the display\n"
    "  delay it ran with). --png writes DIR/frame-NNNNNN.png\n"
    "  (NNNNNN counts ticks from the recording's first); --raw writes RGB24 frames\n"
    "  to standard output (size and rate from --info; --planar: each frame as\n"
    "  three planes, G, B, R, ffmpeg's gbrp; --pad: each frame W x H on the\n"
    "  display's idle grey, the picture at X,Y; --zero-copy: on Linux, the\n"
    "  frames' pages handed to the pipe, whose reader must copy them out, as\n"
    "  ffmpeg does); --info describes the\n"
    "  recording. --from and --to pick the frames from S seconds on and before S\n"
    "  seconds (from the first tick). --zoom Z draws every pixel as a Z x Z block,\n"
    "  as ZORVANE's /z option (give it to --info too for the size). Every frame has\n"
    "  the size of the widest window in the recording; a narrower window is drawn\n"
    "  at its left on black. A recording made in a theme is drawn in it; --theme\n"
    "  draws it in another.\n"
    "  --rows used draws only the rows that sound between --from and --to, packed\n"
    "  in their order into as few units as hold them (--info lists them); --rows\n"
    "  LIST the rows of those places in the window, 1 to 64, such as 1-8,17.\n"
    "  --scale-to WxH (with --png or --raw) scales each picture to W x H, no\n"
    "  smaller than it, sharp: every edge a pixel of mixed colour at most.\n"
    "  --midi writes the notes the display saw as a Standard MIDI File (a track\n"
    "  per channel that sounded, at the player's play time); --csv writes a row\n"
    "  per channel per tick on which anything its row shows changed.\n"
    "  --wav writes the sound recorded with it (FILE.wav, made while recording)\n"
    "  as the video lays it: from the range's first frame, its clock's drift\n"
    "  corrected, silence where none was captured (32-bit float WAV).\n";

struct ReplayOptions {
  std::string file, pngDir, midiOut, csvOut, theme, wavOut;
  bool raw = false, info = false;
  bool planar = false;  // --raw as three planes, G then B then R (ffmpeg's gbrp)
  // A padWidth of 0 means that --pad was not given, and the size and place are then not checked
  // against the picture.
  int padWidth = 0, padHeight = 0, padX = 0, padY = 0;  // --raw on a larger frame
  bool zeroCopy = false;  // --raw's pages handed to the pipe, not copied in
  int zoom = 1;
  // These defaults also stand for "not given": ParseReplayArgs compares against 0 and 1e18 to
  // refuse a range with --midi and --csv, so a change here must be made there too.
  double from = 0, to = 1e18;
  bool rowsGiven = false;
  RowChoice rows;
  // A width of 0 means no scaling; RunReplay and WriteFrame test the width alone.
  int scaleWidth = 0, scaleHeight = 0;  // --scale-to
};

// Takes a whole text that is a number of zero or more. The last test is written as !(v >= 0)
// because it also refuses NaN, for which v < 0 would be false.
bool ParseSeconds(const char* text, double* out) {
  char* end = nullptr;
  // strtod sets errno when a number is out of range but does not clear it, so an older error would
  // otherwise refuse a good number.
  errno = 0;
  const double v = std::strtod(text, &end);
  if (!*text || *end || errno != 0 || !(v >= 0)) return false;
  *out = v;
  return true;
}

// Reads the options in any order, then checks how they go together. After it succeeds RunReplay
// can count on a file, one kind of output and a range that is not empty.
bool ParseReplayArgs(int argc, char** argv, ReplayOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Only looks at the next argument. A branch that uses it must step `i` itself, or the value
    // would be read as the next option.
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--raw") {
      o->raw = true;
    } else if (a == "--planar") {
      o->planar = true;
    } else if (a == "--zero-copy") {
      o->zeroCopy = true;
    } else if (a == "--info") {
      o->info = true;
    } else if (a == "--rows") {
      if (!v) return *error = "--rows needs used or a list of rows", false;
      if (!ParseRowChoice(v, &o->rows, error)) return false;
      o->rowsGiven = true;
      ++i;
    } else if (a == "--scale-to") {
      if (!v || !ParseFrameSize(v, &o->scaleWidth, &o->scaleHeight))
        return *error = "--scale-to needs WIDTHxHEIGHT", false;
      ++i;
    } else if (a == "--pad") {
      if (!v || !ParsePadArgument(v, &o->padWidth, &o->padHeight, &o->padX, &o->padY))
        return *error = "--pad needs WIDTHxHEIGHT+X+Y", false;
      ++i;
    } else if (a == "--replay" || a == "--png" || a == "--midi" || a == "--csv" || a == "--theme" || a == "--wav") {
      if (!v) return *error = a + " needs a value", false;
      (a == "--replay"  ? o->file
       : a == "--png"   ? o->pngDir
       : a == "--midi"  ? o->midiOut
       : a == "--csv"   ? o->csvOut
       : a == "--wav"   ? o->wavOut
                        : o->theme) = v;
      ++i;
    } else if (a == "--zoom") {
      char* end = nullptr;
      const long z = v ? std::strtol(v, &end, 10) : 0;
      // With no value `end` is still null, so `!v` has to be tested before `*end` is read. An
      // empty value is refused separately, as strtol finds no digits and no leftover text in it.
      if (!v || !*v || *end || z < MinZoom || z > MaxZoom) return *error = "--zoom needs a number from 1 to 4", false;
      o->zoom = int(z);
      ++i;
    } else if (a == "--from" || a == "--to") {
      if (!v || !ParseSeconds(v, a == "--from" ? &o->from : &o->to))
        return *error = a + " needs a number of seconds", false;
      ++i;
    } else {
      return *error = "unknown argument " + a, false;
    }
  }
  if (o->file.empty()) return *error = "--replay needs a file", false;
  // --midi and --csv count as one kind of output, since RunExports makes both in a single pass.
  const bool exports = !o->midiOut.empty() || !o->csvOut.empty();
  if (int(o->raw) + int(o->info) + int(!o->pngDir.empty()) + int(exports) + int(!o->wavOut.empty()) != 1)
    return *error = "give exactly one of --png, --raw, --info and --wav, or --midi and --csv", false;
  if (exports && (o->from != 0 || o->to != 1e18))
    return *error = "--from and --to do not apply to --midi and --csv: they export the whole recording", false;
  // The CSV is written after the MIDI file and would replace it.
  if (!o->midiOut.empty() && o->midiOut == o->csvOut) return *error = "--midi and --csv name the same file", false;
  // A frame is written when its time is at or after --from and before --to, so equal values would
  // leave no room for one.
  if (o->to <= o->from) return *error = "--to must lie after --from", false;
  if (o->planar && !o->raw) return *error = "--planar goes with --raw", false;
  if ((o->padWidth || o->zeroCopy) && !o->raw) return *error = "--pad and --zero-copy go with --raw", false;
  if (o->scaleWidth && !o->raw && o->pngDir.empty()) return *error = "--scale-to goes with --png and --raw", false;
  if (o->rowsGiven && exports) return *error = "--rows does not apply to --midi and --csv", false;
  return true;
}

// Everything the recording's callbacks share, passed to them as the visitor's context. The canvas
// holds the addresses of `sheets`, and the surface is built on `canvas` and `zoom`, so the object
// must stay where it is once RunReplay has linked them.
struct Replayer {
  ReplayOptions options;
  RecordHeader header;
  uint32_t firstTick = 0;
  PixelSheet sheets[SheetCount];
  PixelCanvas canvas;
  FitScaler fit;  // --scale-to
  std::vector<uint32_t> scaled;  // --png's scaled picture (--raw's is the raw frames' own)
  ZoomSurface zoom;
  Surface surface{};
  ReplayDelay delay;
  RawFrames raw;
  long written = 0;
  // Stays set once a tick reaches --to; OnTick, OnUnits and OnRepaint then do nothing more.
  bool past = false;     // beyond --to: nothing more to draw
  bool failed = false;   // an output could not be written
  std::string error;
  bool primed = false;  // the first tick's key-ons were taken as seen
  bool mapped = false;  // --rows: the places show map's rows
  RowMap map;
  // Set only with --rows. OnTick turns it into the number of rows the recorded window had, while
  // the layout keeps the units needed for the chosen rows.
  int windowUnits = 0;  // the window's, while the places stay laid out
  std::unique_ptr<DisplayRun> run;
};

// Takes the width from the run's layout, so a change of units must be laid out before this is
// called.
void Repaint(Replayer* r) {
  DisplayRun& run = *r->run;
  const int32_t units = run.Layout.UnitCount.load();
  PaintBackground(r->surface, units);
  ResetDisplayCaches(&run.Display, units);
  RedrawAllButtonsOn(r->surface, &run.ButtonBar);
}

// Used for the header's units before the first tick and for each recorded change up to --to.
// Without --rows the layout follows the window; with --rows the picture's size is fixed by the
// chosen rows and only the window's unit count is noted.
void SetUnits(Replayer* r, int units) {
  if (r->mapped) {
    // The places keep their layout; the window's repaint reaches them too.
    r->windowUnits = units;
    Repaint(r);
    return;
  }
  // The layout goes first because Repaint reads the new unit count from it. The canvas itself
  // keeps the width of the widest window, so going from 4 units to 2 leaves its right part black.
  LayoutUnits(r->run.get(), units);
  // The window was resized: what lay right of a narrower one is gone.
  std::fill(r->canvas.pixels.begin(), r->canvas.pixels.end(), 0u);
  Repaint(r);
}

// Sends the canvas to standard output or to a numbered PNG, scaled first if asked. On failure it
// leaves the message in `error`; OnTick sets `failed`, and RunReplay prints the message at the
// end.
bool WriteFrame(Replayer* r, uint32_t frame) {
  const PixelCanvas& c = r->canvas;
  const bool scaled = r->options.scaleWidth != 0;
  if (r->options.raw) {
    // Scales straight into the raw frames' own picture, so no further copy of the picture is
    // needed; this is why `scaled` is allocated for --png alone.
    if (scaled) FitScale(&r->fit, c.pixels.data(), r->raw.last.data());
    if (!WriteRawFrame(&r->raw, scaled ? RawFrameDrawn(&r->raw, r->fit.drawn.data()) : RawFrame(&r->raw, c.pixels.data()))) {
      r->error = "cannot write frames to standard output";
      return false;
    }
    return true;
  }
  // Room enough for any 32-bit frame number: 7 characters before it, up to 10 digits, 4 for the
  // extension and the final zero make 22.
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06lu.png", static_cast<unsigned long>(frame));
  const std::string path = r->options.pngDir + name;
  if (scaled) FitScale(&r->fit, c.pixels.data(), r->scaled.data());
  if (!WritePng(path, scaled ? r->fit.width : c.width, scaled ? r->fit.height : c.height,
                scaled ? r->scaled.data() : c.pixels.data())) {
    r->error = "cannot write " + path;
    return false;
  }
  return true;
}

// Ticks before --from are drawn as well, only not written: a frame builds on what earlier ones
// left on the canvas and in the caches, so skipping them would change the first picture of the
// range.
void OnTick(void* context, uint32_t tick, uint32_t, int, const WorkSnapshot& s) {
  Replayer* r = static_cast<Replayer*>(context);
  if (r->past || r->failed) return;
  const uint32_t frame = tick - r->firstTick;
  // At a 16 ms period frame 125 lies at 2.0 seconds. --from 2 therefore starts with it, and --to 2
  // leaves it out.
  const double at = double(frame) * r->header.TimerPeriod / 1000.0;
  if (at >= r->options.to) {
    // The callback cannot stop the reader, which goes on to the end of the data, so damage beyond
    // the range is still reported.
    r->past = true;
    return;
  }
  // The one the window drew then.
  const WorkSnapshot& shown = DelayedReplaySnapshot(&r->delay, s);
  // As the first mapped tick does.
  if (!r->primed) {
    WorkSnapshot places;
    // The counts must be taken in the arrangement that is drawn. With --rows that is the chosen
    // rows at their new places, not the places they had in the window.
    if (r->mapped) MapRows(shown, r->map, &places);
    PrimeSeenKeyOnCounts(&r->run->Display, r->mapped ? places : shown);
  }
  r->primed = true;
  // The last argument is the number of rows the recorded window had at this tick, which can be
  // fewer than the highest row chosen.
  if (r->mapped) DrawMappedFrame(*r->run, r->surface, shown, r->map, r->windowUnits * RowsPerUnit);
  else DrawFrame(*r->run, r->surface, shown);
  if (at >= r->options.from) {
    // A failed write is kept in `failed` rather than returned; the ticks that follow then return
    // at the top of this function.
    if (!WriteFrame(r, frame)) r->failed = true;
    ++r->written;
  }
}

void OnUnits(void* context, int units) {
  Replayer* r = static_cast<Replayer*>(context);
  if (!r->past) SetUnits(r, units);
}

void OnRepaint(void* context) {
  Replayer* r = static_cast<Replayer*>(context);
  if (!r->past) Repaint(r);
}

// Leaves either the whole file or, after a failed write, none. `error` is set whenever the result
// is false.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return *error = "cannot write " + path + ": " + std::strerror(errno), false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  // The close comes first in the test so that it happens even after a short write, and the file is
  // closed before it is removed.
  if (std::fclose(f) != 0 || !ok) {
    std::remove(path.c_str());  // a part of a file would pass for a whole one
    return *error = "cannot write " + path, false;
  }
  return true;
}

// The two flags tell the shared tick callback which of the exporters to feed.
struct Exports {
  bool midi = false, csv = false;
  MidiExport midiState;
  CsvExport csvState;
};

// --midi and --csv: one pass over the ticks; a damaged recording gives what
// came before the damage, and says so.
int RunExports(const ReplayOptions& o, const std::vector<uint8_t>& data) {
  static Exports x;  // large: keep it off the stack
  x.midi = !o.midiOut.empty();
  x.csv = !o.csvOut.empty();
  MidiBegin(&x.midiState);
  // The CSV's frames come later than its ticks by the delay the window drew with.
  RecordHeader header;
  std::string headerError;
  // The header is decoded here ahead of the pass because CsvBegin needs the delay before the first
  // tick. A bad header gives 0 for now, and ReadRecording's result reports it below.
  CsvBegin(&x.csvState, DecodeRecordHeader(data.data(), data.size(), &header, &headerError) ? header.DelayTicks : 0);
  RecordVisitor v;
  // Only the ticks are listened to: the unit count comes with each of them, and repaints change
  // nothing in the exported notes and rows.
  v.Context = &x;
  // Captures nothing; its state comes through the context pointer, as with OnTick.
  v.Tick = [](void* c, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s) {
    Exports* e = static_cast<Exports*>(c);
    if (e->midi) MidiTick(&e->midiState, tick, clock, units, s);
    if (e->csv) CsvTick(&e->csvState, tick, clock, units, s);
  };
  const RecordReadResult r = ReadRecording(data.data(), data.size(), v);
  if (!r.HeaderOk) {
    std::fprintf(stderr, "refrender: %s: %s\n", o.file.c_str(), r.Error.c_str());
    return 1;
  }
  std::string error;
  // Must run before the CSV text is written out below. It is called without --csv too, but the
  // text goes to a file only when that was asked for.
  CsvFinish(&x.csvState);
  if (x.midi) {
    const std::vector<uint8_t> bytes = MidiFinish(&x.midiState);
    if (!WriteWholeFile(o.midiOut, bytes.data(), bytes.size(), &error)) {
      std::fprintf(stderr, "refrender: %s\n", error.c_str());
      return 1;
    }
  }
  if (x.csv && !WriteWholeFile(o.csvOut, x.csvState.text.data(), x.csvState.text.size(), &error)) {
    std::fprintf(stderr, "refrender: %s\n", error.c_str());
    return 1;
  }
  // Tested after the files are written, so the ticks before the damage are kept. The exit code is
  // still 1, so that a script can tell; a mere lack of the end mark gives a message and 0.
  if (r.Damaged) {
    std::fprintf(stderr, "refrender: %s: %s; the %lu ticks before it were exported\n", o.file.c_str(),
                 r.Error.c_str(), static_cast<unsigned long>(r.Ticks));
    return 1;
  }
  if (!r.Ended)
    std::fprintf(stderr, "refrender: %s has no end mark (cut off by a crash or a kill); its %lu whole blocks gave %lu ticks\n",
                 o.file.c_str(), static_cast<unsigned long>(r.Blocks), static_cast<unsigned long>(r.Ticks));
  return 0;
}

// The colours to draw in: the theme asked for, else the recording's own.
Palette ReplayColours(const ReplayOptions& o, const RecordReadResult& read, const char* program) {
  Palette colours = read.Colours;
  // A theme that was asked for but cannot be loaded gives the classic colours, not the recorded
  // ones.
  if (!o.theme.empty() && !LoadThemeOrSay(o.theme, program, &colours)) colours = ClassicPalette();
  return colours;
}

}  // namespace

const char* ReplayUsage() { return Usage; }

// Goes over the recording twice to draw it: the survey finds the first tick, the widest window and
// the rows that sound, which fix the picture's size, and the second pass draws. The exports, --wav
// and --info leave before the drawing is set up. Returns 2 for options that cannot be used with
// this recording, 1 for files that fail or are damaged.
int RunReplay(int argc, char** argv) {
  // Has to come before the parsing, because ParseReplayArgs knows no --video and would refuse it.
  if (WantsVideo(argc, argv)) return RunVideo(argc, argv);
  ReplayOptions o;
  std::string error;
  if (!ParseReplayArgs(argc, argv, &o, &error)) {
    std::fprintf(stderr, "refrender: %s\n%s", error.c_str(), Usage);
    return 2;
  }
  std::vector<uint8_t> data;
  if (!ReadWholeFile(o.file, &data, &error)) {
    std::fprintf(stderr, "refrender: %s\n", error.c_str());
    return 1;
  }
  if (!o.midiOut.empty() || !o.csvOut.empty()) return RunExports(o, data);

  // Checked before the survey, so a wrong folder is told at once and not at the first frame.
  if (!o.pngDir.empty() && !IsDirectory(o.pngDir)) {
    std::fprintf(stderr, "refrender: the folder %s does not exist\n", o.pngDir.c_str());
    return 1;
  }
  Survey survey;
  survey.from = o.from;
  survey.to = o.to;
  static RowSurvey rowSurvey;
  // Without --rows the pointer stays null and the survey does no count of the rows.
  if (o.rowsGiven) survey.rows = &rowSurvey;
  const RecordReadResult first = SurveyRecording(data, &survey);
  if (!first.HeaderOk) {
    std::fprintf(stderr, "refrender: %s: %s\n", o.file.c_str(), first.Error.c_str());
    return 1;
  }
  const RecordHeader& h = first.Header;
  if (!o.wavOut.empty()) return RunSoundExport(o.file, o.wavOut, survey, first);
  // The replay starts by laying out the header's units, so the canvas must hold them even if no
  // tick was that wide: a header of 4 with ticks at 2 needs 4. It also gives a size to a recording
  // without ticks.
  if (survey.maxUnits < h.Units) survey.maxUnits = h.Units;
  const RowMap rows = ChosenRows(o.rows, rowSurvey);
  // Stops before any output, since a map without rows would leave no picture to size.
  if (o.rowsGiven && rows.Count == 0) {
    std::fprintf(stderr, "refrender: no row sounds in the range asked for; nothing was written\n");
    return 2;
  }
  // With --rows the width comes from the units that hold the chosen rows, however wide the window
  // was.
  const int units = o.rowsGiven ? UnitsForRows(rows) : survey.maxUnits;
  const int width = o.zoom * WindowWidthFor(units), height = o.zoom * WindowHeight;

  if (o.info) {
    // The rate is printed as an exact fraction: 1000/16 is 125/2, or 62.5 frames a second, and
    // 1000/32 is 125/4, or 31.25. range_start is the first tick's clock plus the range's first
    // frame times the period. Without a tick the header's start clock stands in for the first
    // tick's.
    std::printf("frames %lu\nlast_tick %lu\nwidth %d\nheight %d\nzoom %d\nrate %s\nperiod_ms %lu\nunits %d\nmax_units %d\n"
                "delay_ms %u\ndelay_ticks %u\n"
                "first_tick %lu\nstart %s\nrange_frames %lu\nrange_first %lu\nrange_last %lu\nrange_start %s\nplayer_version %lu.%lu.%lu (%s)\nended %s\n",
                static_cast<unsigned long>(first.Ticks), static_cast<unsigned long>(survey.lastTick), width, height,
                o.zoom, h.TimerPeriod == 16 ? "125/2" : "125/4",
                static_cast<unsigned long>(h.TimerPeriod), h.Units, survey.maxUnits, unsigned(h.DelayMs),
                unsigned(h.DelayTicks),
                static_cast<unsigned long>(survey.firstTick),
                FirstTickTime(h, survey.anyTick ? survey.firstClock : h.StartClock).c_str(),
                static_cast<unsigned long>(survey.inRange), static_cast<unsigned long>(survey.firstInRange),
                static_cast<unsigned long>(survey.lastInRange),
                FirstTickTime(h, (survey.anyTick ? survey.firstClock : h.StartClock) +
                                     survey.firstInRange * h.TimerPeriod).c_str(),
                static_cast<unsigned long>(h.PlayerVersion[0]), static_cast<unsigned long>(h.PlayerVersion[1]),
                static_cast<unsigned long>(h.PlayerVersion[2]),
                ShownVersionText(h.PlayerVersion[0], h.PlayerVersion[1], h.PlayerVersion[2]).c_str(),
                first.Ended ? "yes" : "no");
    std::printf("colours %s\n", first.HasColours ? "recorded" : "classic");
    // The first tick's millisecond clock (timeGetTime's), to set a log of the
    // same machine against the frames.
    if (survey.anyTick) std::printf("first_clock %lu\n", static_cast<unsigned long>(survey.firstClock));
    RecordingSound sound;
    // A sound that cannot be loaded is reported on standard error, and the rest of the facts are
    // still printed.
    if (!LoadRecordingSound(o.file, survey, h, &sound, &error)) std::fprintf(stderr, "refrender: %s\n", error.c_str());
    PrintSoundFacts(sound);
    if (first.Damaged) std::printf("damaged %s\n", first.Error.c_str());
    PrintSongFacts(survey, h);
    if (o.rowsGiven) std::printf("rows_units %d\n%s", units, RowInfoText(rows, rowSurvey).c_str());
    return first.Damaged ? 1 : 0;
  }

  static Replayer r;  // large: keep it off the stack
  r.options = o;
  r.header = h;
  // Known only from the survey; OnTick counts its frames from this, so the numbers start at 0
  // whatever tick the recording began with.
  r.firstTick = survey.firstTick;
  const Palette colours = ReplayColours(o, first, argv[0]);
  static PixelSheet plainSheets[SheetCount];
  if (!LoadPixelSheets(plainSheets, colours)) {
    std::fprintf(stderr, "refrender: the built-in sheets do not decode\n");
    return 1;
  }
  // Enlarged once, as ZORVANE does when it loads them at a zoom.
  for (int s = 0; s < SheetCount; ++s) ScalePixelSheet(plainSheets[s], o.zoom, &r.sheets[s]);
  // Uses the ticks stored in the header, so the replay does not work them out from the
  // milliseconds again.
  if (!InitReplayDelay(&r.delay, h.DelayTicks)) {
    std::fprintf(stderr, "refrender: no memory for the display delay's snapshots\n");
    return 1;
  }
#ifdef _WIN32
  // In text mode Windows would write each byte 0x0A as 0x0D 0x0A, which would shift all the
  // picture data after it. This must be set before the first frame goes out.
  if (o.raw) _setmode(_fileno(stdout), _O_BINARY);
#endif
  // Start-up as ZORVANE did it for this recording.
  r.run.reset(new DisplayRun);
  DisplayRunStart start;
  // Both must be set before SetUnits and the drawing pass, which choose their way by `mapped`.
  r.mapped = o.rowsGiven;
  r.map = rows;
  start.Units = r.mapped ? units : h.Units, start.HighSpeed = h.SpeedMode != 0, start.Alternate = (h.Flags & RecordFlagAlternate) != 0;
  start.Zoom = o.zoom;
  start.Player = PlayerWithVersion(h.PlayerVersion[0], h.PlayerVersion[1], h.PlayerVersion[2]);
  start.Colours = &colours;
  StartDisplayRun(r.run.get(), start);
  // Sized once for the widest window, or for the chosen rows; the frames of a narrower window use
  // its left part.
  InitCanvas(&r.canvas, width, height);
  // Can be checked only here, once the survey has given the picture's size. One side being too
  // small is enough to refuse, as the scaler is used for enlarging only.
  if (o.scaleWidth && (o.scaleWidth < width || o.scaleHeight < height)) {
    std::fprintf(stderr, "refrender: --scale-to %dx%d is smaller than the %d x %d picture\n", o.scaleWidth,
                 o.scaleHeight, width, height);
    return 2;
  }
  if (o.scaleWidth) InitFitScaler(&r.fit, width, height, o.scaleWidth, o.scaleHeight);
  if (o.scaleWidth && !o.raw) r.scaled.assign(size_t(o.scaleWidth) * size_t(o.scaleHeight), 0);
  // The size that leaves the program before padding: the scaled one if there is one, else the
  // canvas. The padding check and the raw frames both go by it.
  const int sentWidth = o.scaleWidth ? o.scaleWidth : width, sentHeight = o.scaleWidth ? o.scaleHeight : height;
  // The picture must fit at its offset: one 1920 wide at X 10 needs a frame at least 1930 wide.
  if (o.raw && o.padWidth && (o.padX + sentWidth > o.padWidth || o.padY + sentHeight > o.padHeight)) {
    std::fprintf(stderr, "refrender: --pad %dx%d+%d+%d leaves no room for the %d x %d picture\n", o.padWidth,
                 o.padHeight, o.padX, o.padY, sentWidth, sentHeight);
    return 2;
  }
  // Around a picture smaller than the frame (--size): the idle grey of the
  // colours drawn in.
  if (o.raw)
    InitRawFrames(&r.raw, sentWidth, sentHeight, o.planar, o.padWidth, o.padHeight, o.padX, o.padY,
                  RoleColour(colours, RoleIdle));
  // Comes after InitRawFrames, as it changes how frames already set up are sent.
  if (o.raw && o.zeroCopy) HandOverFrames(&r.raw);
  for (int s = 0; s < SheetCount; ++s) r.canvas.sheets[s] = &r.sheets[s];
  r.surface = ZoomedSurface(&r.zoom, PixelSurface(&r.canvas), o.zoom);
  // Needs the sheets and the surface linked above, because it paints at once. The recorded changes
  // of units then go on from this state through OnUnits.
  SetUnits(&r, h.Units);

  // The second pass, over the same bytes as the survey. Ticks, unit changes and repaints reach the
  // Replayer in the order they were recorded, which the drawing depends on.
  RecordVisitor draw;
  draw.Context = &r;
  draw.Tick = OnTick;
  draw.Units = OnUnits;
  draw.Repaint = OnRepaint;
  const RecordReadResult result = ReadRecording(data.data(), data.size(), draw);
  if (o.raw) std::fflush(stdout);
  // A failed output is told first and alone, because the count of frames in the messages below
  // would then not be true.
  if (r.failed) {
    std::fprintf(stderr, "refrender: %s\n", r.error.c_str());
    return 1;
  }
  if (result.Damaged) {
    std::fprintf(stderr, "refrender: %s: %s; the %ld frames before it were written\n", o.file.c_str(),
                 result.Error.c_str(), r.written);
    return 1;
  }
  // A missing end mark gives only a message and exit code 0, while damage above gives 1: here the
  // whole blocks were all read and drawn.
  if (!result.Ended)
    std::fprintf(stderr, "refrender: %s has no end mark (cut off by a crash or a kill); its %lu whole blocks gave %ld frames\n",
                 o.file.c_str(), static_cast<unsigned long>(result.Blocks), r.written);
  return 0;
}
