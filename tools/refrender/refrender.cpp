// Reference renderer: runs the display's own frame code on the pixel surface
// and writes the picture ZORVANE must show for a scenario (or the simulated
// player's demo song) after a number of frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <memory>

#include "base/geometry.h"
#include "gfx/pixel_surface.h"
#include "gfx/zoom_surface.h"
#include "link/command_channel.h"
#include "link/snapshot.h"
#include "link/snapshot_ring.h"
#include "link/work_area.h"
#include "panels/background.h"
#include "panels/buttons.h"
#include "panels/caches.h"
#include "panels/display_run.h"
#include "panels/frame.h"
#include "png_writer.h"
#include "theme_files.h"
#include "record/record_format.h"
#include "replay.h"
#include "sim/demo_song.h"
#include "sim/options.h"
#include "sim/player.h"
#include "sim/scenario.h"
#include "sim/song_file.h"
#include "video.h"
#include "sim/work_image.h"
#include "zorvane_version.h"

namespace {

// Defaults for a plain run: two units, zoom 1, one frame. The number options are checked against
// their ranges in ParseArgs, so main uses these fields without testing them again.
struct Options {
  std::string scenarioPath, songPath;
  bool demo = false;
  int delayMs = 0;  // what --record says the window's display delay was
  int units = 2;
  bool alternate = false;
  bool highSpeed = false;
  int zoom = 1;
  long frames = 1;
  // The default -1 equals no frame index, so the loop in main never repaints for it. A value equal
  // to `frames` is legal too and is handled after the loop.
  long repaintAt = -1;  // frame before which the window is repainted
  long every = 0;       // also write a picture after every N frames
  uint32_t version[3] = {7, 9, 'a'};
  std::string out;
  std::string record;  // also write the frames' snapshots as a recording
  std::string theme;   // a built-in theme or a theme file; empty: classic
};

const char Usage[] =
    "usage: refrender --replay FILE.zrec --video OUT.mp4 [--zoom 1-4 | --size WxH] [--audio FILE ...]\n"
    "       refrender --replay FILE.zrec (--png DIR | --raw | --info) [--zoom 1-4] [--from S] [--to S]\n"
    "       refrender --replay FILE.zrec [--midi OUT.mid] [--csv OUT.csv]\n"
    "  Makes a video of a recording made by zorvane.exe (/r or F9), draws it as\n"
    "  pictures, describes it or exports its notes; --theme NAME|FILE draws it in\n"
    "  another theme than the one it was made in.\n"
    "       refrender (--scenario FILE | --demo | --song FILE.mid) [options] (--out FILE.png | --record FILE.zrec)\n"
    "  Draws what ZORVANE shows for a player's state, for those who work on it.\n"
    "       refrender --version | --help\n";

const char DeveloperUsage[] =
    "usage: refrender (--scenario FILE | --demo | --song FILE.mid) [--units 1-4] [--zoom 1-4] [--alt] [--high-speed]\n"
    "                 [--frames K] [--repaint-at M] [--every N] [--version MAJ.MIN.REV] [--delay MS]\n"
    "                 [--theme NAME|FILE] (--out FILE.png | --record FILE.zrec)\n"
    "  Renders what ZORVANE shows after K frames (frame k sees the player at k\n"
    "  timer periods) of a scenario file, the simulated player's demo song or a\n"
    "  standard MIDI file it plays. --repaint-at repaints the window before frame\n"
    "  M, as an expose does; --every N also writes FILE-<frame>.png after every N\n"
    "  frames. --zoom Z draws every pixel as a Z x Z block, as ZORVANE's /z option.\n"
    "  --record writes what the K frames saw as a recording, as zorvane.exe /r\n"
    "  would have (for trying the replay, the exports and the video), with the\n"
    "  display delay of /dMS when --delay MS is given. --theme draws in a built-in\n"
    "  theme (classic, high-contrast, colour-blind, stream) or a theme file's\n"
    "  colours, as ZORVANE's /t option.\n"
    "       refrender --version\n"
    "  Prints the release and commit this refrender was built from.\n";

// Takes the text only if all of it is a number within low and high. "12x" leaves `end` at the x
// and is refused, and a number too long for a long is clamped by strtol to a limit outside the
// ranges used here. On failure `*out` keeps its old value.
bool ParseCount(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The test for an empty text is needed on its own: strtol then leaves `end` at the terminating
  // zero, which looks like a number read to its end.
  if (!*text || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

// Fills `o` from left to right, so a repeated option keeps its last value. What depends on several
// options together is checked after the loop, which makes their order on the command line free.
bool ParseArgs(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Steps `i` onto the value it returns, so the loop does not read that value as an option of
    // its own. At the end of the line it returns null and leaves `i` alone.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long n = 0;
    if (a == "--alt") {
      o->alternate = true;
    } else if (a == "--high-speed") {
      o->highSpeed = true;
    } else if (a == "--demo") {
      o->demo = true;
    } else if (a == "--scenario" || a == "--out" || a == "--record" || a == "--song" || a == "--theme") {
      const char* v = value();
      // The comma sets the message first and then gives false as the result; the same form serves
      // the other errors here.
      if (!v) return *error = a + " needs a value", false;
      (a == "--scenario" ? o->scenarioPath
       : a == "--out"    ? o->out
       : a == "--song"   ? o->songPath
       : a == "--theme"  ? o->theme
                         : o->record) = v;
    } else if (a == "--delay") {
      const char* v = value();
      if (!v || !ParseCount(v, 0, 1000, &n)) return *error = "--delay needs milliseconds from 0 to 1000", false;
      o->delayMs = int(n);
    } else if (a == "--units" || a == "--zoom" || a == "--frames" || a == "--repaint-at" || a == "--every") {
      const char* v = value();
      const bool small = a == "--units" || a == "--zoom";
      const long high = small ? 4 : 1000000;
      // Zero frames is allowed and gives the window as painted before any tick, and a repaint may
      // come before frame 0. --every starts at 1 because a picture after every 0 frames has no
      // meaning.
      const long low = small ? 1 : a == "--repaint-at" ? 0 : a == "--every" ? 1 : 0;
      if (!v || !ParseCount(v, low, high, &n)) return *error = a + " needs a number in range", false;
      if (a == "--units") o->units = int(n);
      else if (a == "--zoom") o->zoom = int(n);
      else if (a == "--frames") o->frames = n;
      else if (a == "--repaint-at") o->repaintAt = n;
      else o->every = n;
    } else if (a == "--version") {
      const char* v = value();
      if (!v || !ParseVersionText(v, o->version)) return *error = "--version needs MAJOR.MINOR.REV", false;
    } else {
      return *error = "unknown argument " + a, false;
    }
  }
  // Counts the sources given, so both none and two of them are refused. main relies on this:
  // without --demo and --song it takes the scenario path as set.
  if (int(o->demo) + int(!o->scenarioPath.empty()) + int(!o->songPath.empty()) != 1)
    return *error = "give exactly one of --scenario, --demo and --song", false;
  // Both may be given; one run then writes the picture and the recording from the same snapshots.
  if (o->out.empty() && o->record.empty()) return *error = "--out or --record is required", false;
  return true;
}

// Puts the frame number before the extension: "a.png" and 30 give "a-000030.png". A name without
// ".png" is used whole as the stem and gets the extension added.
std::string NumberedPath(const std::string& out, long frame) {
  const size_t dot = out.rfind(".png");
  const std::string stem = dot == std::string::npos ? out : out.substr(0, dot);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "-%06ld.png", frame);
  return stem + suffix;
}

// The player's work area as it stands at `ms`.
struct Source {
  // A null `player` selects the scenario. `offset` must be final before `area` is sized, since the
  // size is computed from it, and `area` must be sized before At writes into it.
  Scenario scenario;
  PlayerState* player = nullptr;
  uint32_t offset = SimRecordsOffset;
  uint32_t playedMs = 0;
  std::vector<uint8_t> area;

  // Calls must come with `ms` never falling: the player is moved on by the difference from the
  // last call, and the unsigned subtraction would wrap to a huge step if time went back.
  void At(uint32_t ms) {
    if (player) {
      // With a period of 16 ms the calls at 0, 16 and 32 advance the player by 0, 16 and 16.
      PlayerAdvance(player, ms - playedMs);
      playedMs = ms;
      WorkImage image;
      PlayerImage(*player, &image);
      WriteWorkArea(image, area.data(), uint32_t(area.size()), offset);
    } else {
      BuildScenarioArea(scenario, ms, area.data(), uint32_t(area.size()), offset);
    }
  }
};

// The recording writer's output function; `context` is the open FILE. A short write gives false,
// which is how a full disk reaches the writer.
bool AppendToFile(void* context, const uint8_t* data, size_t size) {
  return std::fwrite(data, 1, size, static_cast<FILE*>(context)) == size;
}

// The background covers what was drawn before, so it goes first and the buttons are put back over
// it. The caches are reset with it, or the next frame could take parts just painted over as still
// on the window.
void Repaint(DisplayRun& run, const Surface& s) {
  const int32_t units = run.Layout.UnitCount.load();
  PaintBackground(s, units);
  ResetDisplayCaches(&run.Display, units);
  RedrawAllButtonsOn(s, &run.ButtonBar);
}

}  // namespace

// Returns 2 for a command line it cannot use and 1 when a file or the built-in sheets fail. Help
// is looked for first, then the lone --version, then --replay, and only what remains is parsed as
// a drawing run.
int main(int argc, char** argv) {
  if (argc == 1) {
    std::fputs(Usage, stderr);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "/?") == 0) {
      std::printf("%s\n%s\n%s\n%s", Usage, VideoUsage, ReplayUsage(), DeveloperUsage);
      return 0;
    }
  }
  // Alone, --version names this build; with other arguments it sets the
  // player's version the picture shows.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("refrender %s (commit %s)\n", ZORVANE_VERSION, ZORVANE_COMMIT);
    return 0;
  }
  // --replay may stand anywhere. The whole command line is passed on, since the replay has its own
  // parser and its own set of options.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--replay") == 0) return RunReplay(argc, argv);
  Options o;
  std::string error;
  if (!ParseArgs(argc, argv, &o, &error)) {
    std::fprintf(stderr, "refrender: %s\n%s", error.c_str(), DeveloperUsage);
    return 2;
  }

  Source src;
  if (o.demo || !o.songPath.empty()) {
    static PlayerState player;  // large: keep it off the stack
    Sequence song;
    if (o.demo) {
      song = BuildDemoSong();
    } else {
      std::vector<uint8_t> bytes;
      FILE* f = std::fopen(o.songPath.c_str(), "rb");
      if (f) {
        uint8_t buffer[1 << 16];
        size_t got;
        // Reading stops once the limit is passed, so an oversized file costs at most one 64 KiB
        // buffer beyond it; the size test below then refuses it.
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() <= MaxSongFileBytes)
          bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(f);
      }
      // The tests run from left to right, so a file that did not open or is too large is not
      // parsed. The message below picks its reason in the same order.
      if (!f || bytes.size() > MaxSongFileBytes || !SequenceFromFile(bytes, &song, &error)) {
        std::fprintf(stderr, "refrender: %s: %s\n", o.songPath.c_str(),
                     !f ? "cannot open it" : bytes.size() > MaxSongFileBytes ? "too large for a song" : error.c_str());
        return 1;
      }
    }
    PlayerLoad(&player, song, true);
    src.player = &player;
  } else {
    if (!LoadScenarioFile(o.scenarioPath, &src.scenario, &error)) {
      std::fprintf(stderr, "refrender: %s\n", error.c_str());
      return 1;
    }
    // Where the simulated player places the records for this scenario.
    const uint32_t asked = src.scenario.recordsOffset;
    // An offset below the end of the simulated arrays or above 1048576 is passed over, and the
    // records stay at SimRecordsOffset.
    if (asked >= SimArraysEnd && asked <= (1u << 20)) src.offset = asked;
  }
  // Sized only now that the offset is settled; the bytes start as zero.
  src.area.assign(SimAreaSize(src.offset), 0);

  // A theme not found draws in the classic colours, as ZORVANE does.
  Palette colours = ClassicPalette();
  if (!o.theme.empty()) LoadThemeOrSay(o.theme, argv[0], &colours);
  static PixelSheet plainSheets[SheetCount], sheets[SheetCount];
  // The sheets are made from the colours, so the theme has to be loaded before this.
  if (!LoadPixelSheets(plainSheets, colours)) {
    std::fprintf(stderr, "refrender: the built-in sheets do not decode\n");
    return 1;
  }
  // Enlarged once, as ZORVANE does when it loads them.
  for (int s = 0; s < SheetCount; ++s) ScalePixelSheet(plainSheets[s], o.zoom, &sheets[s]);

  // Start-up as ZORVANE does it: options, layout, speed mode, version.
  const std::unique_ptr<DisplayRun> held(new DisplayRun);
  DisplayRun& run = *held;
  DisplayRunStart start;
  start.Units = o.units, start.HighSpeed = o.highSpeed, start.Alternate = o.alternate, start.Zoom = o.zoom;
  start.Player = PlayerWithVersion(o.version[0], o.version[1], o.version[2]);
  start.Colours = &colours;
  // Must come before the canvas is painted and the recording is begun: Repaint reads the unit
  // count from the run, and the header and the frame clock read its timer period.
  StartDisplayRun(&run, start);

  static PixelCanvas canvas;
  InitCanvas(&canvas, o.zoom * WindowWidthFor(o.units), o.zoom * WindowHeight);
  // The canvas keeps addresses, not copies, so the sheets must outlive it; both are static.
  for (int s = 0; s < SheetCount; ++s) canvas.sheets[s] = &sheets[s];
  static ZoomSurface zoom;
  const Surface surface = ZoomedSurface(&zoom, PixelSurface(&canvas), o.zoom);
  // Paints the window before the first tick, since DrawFrame works on a window already painted.
  // With --frames 0 this is the picture written.
  Repaint(run, surface);

  FILE* recordFile = nullptr;
  static RecordWriter writer;  // large: keep it off the stack
  if (!o.record.empty()) {
    recordFile = std::fopen(o.record.c_str(), "wb");
    RecordHeader h;
    h.Units = uint8_t(o.units);
    h.SpeedMode = o.highSpeed ? 1 : 0;
    h.Flags = o.alternate ? RecordFlagAlternate : 0;
    h.TimerPeriod = uint32_t(run.Timing.TimerPeriod);
    h.DelayMs = uint16_t(o.delayMs);
    // The header carries the delay both as given and in ticks; the replay sets up its delay from
    // the ticks, so they must match the period stored beside them.
    h.DelayTicks = uint16_t(DelayTicks(o.delayMs, run.Timing.TimerPeriod));
    for (int i = 0; i < 3; ++i) h.PlayerVersion[i] = o.version[i];
    h.Year = 2000, h.Month = 1, h.Day = 1;  // a fixed start: the same run gives the same file
    // The open is tested first, so BeginRecording is not reached with a null file.
    if (!recordFile || !BeginRecording(&writer, AppendToFile, recordFile, h, &colours)) {
      std::fprintf(stderr, "refrender: cannot write %s\n", o.record.c_str());
      return 1;
    }
  }

  // Frame k sees the player at k periods: at 16 ms, frame 3 sees 48 ms. The work area is set,
  // copied into the snapshot, recorded and then drawn, each step using the result of the one
  // before.
  for (long k = 0; k < o.frames; ++k) {
    if (k == o.repaintAt) Repaint(run, surface);
    // Written ahead of the tick, so that a replay meets the repaint before it draws the same
    // frame.
    if (recordFile && k == o.repaintAt) AppendRepaint(&writer);
    // The million frames ParseArgs allows come to 32,000,000 ms at a 32 ms period, well within 32
    // bits.
    const uint32_t ms = uint32_t(k * run.Timing.TimerPeriod);
    src.At(ms);
    CopyWorkArea(&run.Snapshot, src.area.data(), src.area.size(), src.offset, o.units);
    if (recordFile) AppendTick(&writer, uint32_t(k), ms, o.units, run.Snapshot);
    if (o.out.empty()) continue;  // only the recording was asked for
    // Has to precede the first DrawFrame, so that key-ons already counted in the first snapshot do
    // not show as new ones.
    if (k == 0) PrimeSeenKeyOnCounts(&run.Display, run.Snapshot);  // as the first mapped tick does
    DrawFrame(run, surface, run.Snapshot);
    // With --every 10 and --frames 30 this writes pictures after frames 10 and 20. The last frame
    // is left out because the picture after it goes to --out itself.
    if (o.every > 0 && (k + 1) % o.every == 0 && k + 1 < o.frames) {
      const std::string path = NumberedPath(o.out, k + 1);
      if (!WritePng(path, canvas.width, canvas.height, canvas.pixels.data())) {
        std::fprintf(stderr, "refrender: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  if (recordFile) {
    const bool ok = FinishRecording(&writer, EndStopped);
    // fclose stands first so that the file is closed even when finishing failed. Its own result
    // counts as well, since buffered bytes may fail to reach the disk only here.
    if (std::fclose(recordFile) != 0 || !ok) {
      std::fprintf(stderr, "refrender: cannot write %s\n", o.record.c_str());
      return 1;
    }
    if (o.out.empty()) return 0;
  }
  // The loop ends at frame `frames` - 1, so a repaint asked for after the last frame is done here.
  // The picture then shows the window freshly painted, with no frame drawn since.
  if (o.repaintAt == o.frames) Repaint(run, surface);
  if (!WritePng(o.out, canvas.width, canvas.height, canvas.pixels.data())) {
    std::fprintf(stderr, "refrender: cannot write %s\n", o.out.c_str());
    return 1;
  }
  return 0;
}
