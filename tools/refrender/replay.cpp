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

#include "base/geometry.h"
#include "base/timing.h"
#include "engine/run_start.h"
#include "gfx/pixel_surface.h"
#include "gfx/zoom_surface.h"
#include "link/command_channel.h"
#include "link/snapshot.h"
#include "link/work_area.h"
#include "panels/background.h"
#include "panels/buttons.h"
#include "panels/caches.h"
#include "panels/frame.h"
#include "panels/layout.h"
#include "png_writer.h"
#include "record/record_format.h"
#include "record/replay_delay.h"
#include "record_export.h"

namespace {

const char Usage[] =
    "usage: refrender --replay FILE.zrec (--png DIR | --raw [--planar] | --info) [--zoom 1-4] [--from S] [--to S]\n"
    "       refrender --replay FILE.zrec [--midi OUT.mid] [--csv OUT.csv]\n"
    "  Draws every recorded tick as ZORVANE's window showed it (with the display\n"
    "  delay it ran with). --png writes DIR/frame-NNNNNN.png\n"
    "  (NNNNNN counts ticks from the recording's first); --raw writes RGB24 frames\n"
    "  to standard output (size and rate from --info; --planar: each frame as\n"
    "  three planes, G, B, R, ffmpeg's gbrp); --info describes the\n"
    "  recording. --from and --to pick the frames from S seconds on and before S\n"
    "  seconds (from the first tick). --zoom Z draws every pixel as a Z x Z block,\n"
    "  as ZORVANE's /z option (give it to --info too for the size). Every frame has\n"
    "  the size of the widest window in the recording; a narrower window is drawn\n"
    "  at its left on black.\n"
    "  --midi writes the notes the display saw as a Standard MIDI File (a track\n"
    "  per channel that sounded, at the player's play time); --csv writes a row\n"
    "  per channel per tick on which anything its row shows changed.\n";

struct ReplayOptions {
  std::string file, pngDir, midiOut, csvOut;
  bool raw = false, info = false;
  bool planar = false;  // --raw as three planes, G then B then R (ffmpeg's gbrp)
  int zoom = 1;
  double from = 0, to = 1e18;
};

bool ParseSeconds(const char* text, double* out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (!*text || *end || errno != 0 || !(v >= 0)) return false;
  *out = v;
  return true;
}

bool ParseReplayArgs(int argc, char** argv, ReplayOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--raw") {
      o->raw = true;
    } else if (a == "--planar") {
      o->planar = true;
    } else if (a == "--info") {
      o->info = true;
    } else if (a == "--replay" || a == "--png" || a == "--midi" || a == "--csv") {
      if (!v) return *error = a + " needs a value", false;
      (a == "--replay" ? o->file : a == "--png" ? o->pngDir : a == "--midi" ? o->midiOut : o->csvOut) = v;
      ++i;
    } else if (a == "--zoom") {
      char* end = nullptr;
      const long z = v ? std::strtol(v, &end, 10) : 0;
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
  const bool exports = !o->midiOut.empty() || !o->csvOut.empty();
  if (int(o->raw) + int(o->info) + int(!o->pngDir.empty()) + int(exports) != 1)
    return *error = "give exactly one of --png, --raw and --info, or --midi and --csv", false;
  if (exports && (o->from != 0 || o->to != 1e18))
    return *error = "--from and --to do not apply to --midi and --csv: they export the whole recording", false;
  if (!o->midiOut.empty() && o->midiOut == o->csvOut) return *error = "--midi and --csv name the same file", false;
  if (o->to <= o->from) return *error = "--to must lie after --from", false;
  if (o->planar && !o->raw) return *error = "--planar goes with --raw", false;
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return *error = "cannot open " + path + ": " + std::strerror(errno), false;
  uint8_t buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return *error = "cannot read " + path, false;
  return true;
}

// What a first pass learns: the widest window and the ticks.
struct Survey {
  const ReplayOptions* options = nullptr;
  uint32_t period = 32;
  int maxUnits = 0;
  bool anyTick = false;
  uint32_t firstTick = 0, firstClock = 0, lastTick = 0;
  uint32_t inRange = 0, firstInRange = 0, lastInRange = 0;  // frames between --from and --to
};

struct Replayer {
  ReplayOptions options;
  RecordHeader header;
  uint32_t firstTick = 0;
  PixelSheet sheets[SheetCount];
  PixelCanvas canvas;
  ZoomSurface zoom;
  Surface surface{};
  ReplayDelay delay;
  std::vector<uint8_t> rgb;
  long written = 0;
  bool past = false;     // beyond --to: nothing more to draw
  bool failed = false;   // an output could not be written
  std::string error;
  bool primed = false;  // the first tick's key-ons were taken as seen
};

void Repaint(Replayer* r) {
  PaintBackground(r->surface);
  ResetDisplayCaches();
  RedrawAllButtonsOn(r->surface);
}

void SetUnits(Replayer* r, int units) {
  LayoutUnits(units);
  // The window was resized: what lay right of a narrower one is gone.
  std::fill(r->canvas.pixels.begin(), r->canvas.pixels.end(), 0u);
  Repaint(r);
}

bool WriteFrame(Replayer* r, uint32_t frame) {
  const PixelCanvas& c = r->canvas;
  if (r->options.raw) {
    r->rgb.resize(size_t(c.width) * size_t(c.height) * 3);
    uint8_t* p = r->rgb.data();
    if (r->options.planar) {
      const size_t n = c.pixels.size();
      for (size_t i = 0; i < n; ++i) {
        const uint32_t v = c.pixels[i];
        p[i] = uint8_t(v >> 8), p[n + i] = uint8_t(v >> 16), p[2 * n + i] = uint8_t(v);
      }
    } else {
      for (uint32_t v : c.pixels) *p++ = uint8_t(v), *p++ = uint8_t(v >> 8), *p++ = uint8_t(v >> 16);
    }
    if (std::fwrite(r->rgb.data(), 1, r->rgb.size(), stdout) != r->rgb.size()) {
      r->error = "cannot write frames to standard output";
      return false;
    }
    return true;
  }
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06lu.png", static_cast<unsigned long>(frame));
  const std::string path = r->options.pngDir + name;
  if (!WritePng(path, c.width, c.height, c.pixels.data())) {
    r->error = "cannot write " + path;
    return false;
  }
  return true;
}

void OnTick(void* context, uint32_t tick, uint32_t, int, const WorkSnapshot& s) {
  Replayer* r = static_cast<Replayer*>(context);
  if (r->past || r->failed) return;
  const uint32_t frame = tick - r->firstTick;
  const double at = double(frame) * r->header.TimerPeriod / 1000.0;
  if (at >= r->options.to) {
    r->past = true;
    return;
  }
  // The frame code draws Snapshot: make it the one the window drew then.
  Snapshot = DelayedReplaySnapshot(&r->delay, s);
  // As the first mapped tick does.
  if (!r->primed) PrimeSeenKeyOnCounts(Snapshot);
  r->primed = true;
  DrawFrame(r->surface);
  if (at >= r->options.from) {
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

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(long y, long m, long d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

void CivilFromDays(long z, long* y, long* m, long* d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp + (mp < 10 ? 3 : -9);
  *y = yoe + era * 400 + (*m <= 2);
}

// The local wall-clock time of the first tick: the header's start time
// moved on by the millisecond clock between the start and that tick.
std::string FirstTickTime(const RecordHeader& h, uint32_t firstClock) {
  const long long ms = (((DaysFromCivil(h.Year, h.Month, h.Day) * 24LL + h.Hour) * 60 + h.Minute) * 60 + h.Second) *
                           1000LL + h.Millisecond + int32_t(firstClock - h.StartClock);
  const long long secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  const long long days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  const long daySecs = long(secs - days * 86400);
  long y, mo, d;
  CivilFromDays(long(days), &y, &mo, &d);
  const int off = h.UtcOffsetMinutes < 0 ? -h.UtcOffsetMinutes : h.UtcOffsetMinutes;
  char text[64];
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld.%03d %c%02d:%02d", y, mo, d, daySecs / 3600,
                daySecs / 60 % 60, daySecs % 60, int(ms - secs * 1000), h.UtcOffsetMinutes < 0 ? '-' : '+',
                off / 60, off % 60);
  return text;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return *error = "cannot write " + path + ": " + std::strerror(errno), false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !ok) {
    std::remove(path.c_str());  // a part of a file would pass for a whole one
    return *error = "cannot write " + path, false;
  }
  return true;
}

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
  CsvBegin(&x.csvState);
  RecordVisitor v;
  v.Context = &x;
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

}  // namespace

int RunReplay(int argc, char** argv) {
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

  Survey survey;
  RecordVisitor look;
  look.Context = &survey;
  look.Tick = [](void* c, uint32_t tick, uint32_t clock, int units, const WorkSnapshot&) {
    Survey* s = static_cast<Survey*>(c);
    if (!s->anyTick) s->firstTick = tick, s->firstClock = clock;
    s->anyTick = true;
    s->lastTick = tick;
    if (units > s->maxUnits) s->maxUnits = units;
    const double at = double(tick - s->firstTick) * s->period / 1000.0;
    if (at >= s->options->from && at < s->options->to) {
      if (s->inRange++ == 0) s->firstInRange = tick - s->firstTick;
      s->lastInRange = tick - s->firstTick;
    }
  };
  RecordHeader early;
  survey.options = &o;
  if (DecodeRecordHeader(data.data(), data.size(), &early, &error)) survey.period = early.TimerPeriod;
  const RecordReadResult first = ReadRecording(data.data(), data.size(), look);
  if (!first.HeaderOk) {
    std::fprintf(stderr, "refrender: %s: %s\n", o.file.c_str(), first.Error.c_str());
    return 1;
  }
  const RecordHeader& h = first.Header;
  if (survey.maxUnits < h.Units) survey.maxUnits = h.Units;
  const int width = o.zoom * WindowWidthFor(survey.maxUnits), height = o.zoom * WindowHeight;

  if (o.info) {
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
    if (first.Damaged) std::printf("damaged %s\n", first.Error.c_str());
    return first.Damaged ? 1 : 0;
  }

  static Replayer r;  // large: keep it off the stack
  r.options = o;
  r.header = h;
  r.firstTick = survey.firstTick;
  static PixelSheet plainSheets[SheetCount];
  if (!LoadPixelSheets(plainSheets)) {
    std::fprintf(stderr, "refrender: the built-in sheets do not decode\n");
    return 1;
  }
  // Enlarged once, as ZORVANE does when it loads them at a zoom.
  for (int s = 0; s < SheetCount; ++s) ScalePixelSheet(plainSheets[s], o.zoom, &r.sheets[s]);
  if (!InitReplayDelay(&r.delay, h.DelayTicks)) {
    std::fprintf(stderr, "refrender: no memory for the display delay's snapshots\n");
    return 1;
  }
#ifdef _WIN32
  if (o.raw) _setmode(_fileno(stdout), _O_BINARY);
#endif
  // Start-up as ZORVANE did it for this recording.
  StartDisplayRun(DisplayRunStart{h.Units, h.SpeedMode != 0, (h.Flags & RecordFlagAlternate) != 0});
  BuildVersionText(h.PlayerVersion[0], h.PlayerVersion[1], h.PlayerVersion[2], Player.VersionText);
  InitCanvas(&r.canvas, width, height);
  for (int s = 0; s < SheetCount; ++s) r.canvas.sheets[s] = &r.sheets[s];
  r.surface = ZoomedSurface(&r.zoom, PixelSurface(&r.canvas), o.zoom);
  SetUnits(&r, h.Units);

  RecordVisitor draw;
  draw.Context = &r;
  draw.Tick = OnTick;
  draw.Units = OnUnits;
  draw.Repaint = OnRepaint;
  const RecordReadResult result = ReadRecording(data.data(), data.size(), draw);
  if (o.raw) std::fflush(stdout);
  if (r.failed) {
    std::fprintf(stderr, "refrender: %s\n", r.error.c_str());
    return 1;
  }
  if (result.Damaged) {
    std::fprintf(stderr, "refrender: %s: %s; the %ld frames before it were written\n", o.file.c_str(),
                 result.Error.c_str(), r.written);
    return 1;
  }
  if (!result.Ended)
    std::fprintf(stderr, "refrender: %s has no end mark (cut off by a crash or a kill); its %lu whole blocks gave %ld frames\n",
                 o.file.c_str(), static_cast<unsigned long>(result.Blocks), r.written);
  return 0;
}
