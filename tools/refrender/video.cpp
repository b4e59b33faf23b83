/*
 * Makes the video by running child processes: for each stretch of frames, a copy of this program
 * draws raw pictures into a pipe and an ffmpeg codes them into a part file, and one more ffmpeg
 * joins the parts with the sound. RunVideo drives it from top to bottom: options and paths are
 * checked, the recording is surveyed, the picture and sound are settled, and only then is the work
 * folder made and are the parts started. This process handles no pixels; it polls the children's
 * progress and error pipes from one thread. The children, pipes and files are held by a Run, whose
 * Clean, also called by its destructor, ends and removes them. The finished file reaches its final
 * name last, by a move.
 */
#include "video.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/theme.h"
#include "gfx/zoom_surface.h"
#include "os_process.h"
#include "recording_sound.h"
#include "recording_survey.h"
#include "theme_files.h"
#include "video_ffmpeg.h"
#include "video_fit_scale.h"
#include "video_plan.h"
#include "video_progress.h"
#include "video_row_map.h"
#include "video_time.h"

// Printed after the error when the arguments do not parse. The zoom range stands here as plain
// text, and again in ParseVideoArgs's message, so a change to MinZoom or MaxZoom has to be carried
// to both.
const char VideoUsage[] =
    "usage: refrender --replay FILE.zrec --video OUT.mp4 [--zoom 1-4 | --size WxH [--scale fit]] [--rows used]\n"
    "                 [--from S] [--to S] [--compat]\n"
    "                 [--audio FILE [--audio-offset S | --audio-starts-at TIME | --audio-song-start] | --no-audio]\n"
    "                 [--theme NAME|FILE] [--ffmpeg PATH] [--force] [--quiet]\n"
    "  Makes a video (.mp4 or .mkv) of the recording, one frame per recorded tick at\n"
    "  the recorded rate, every frame as the window showed it: lossless RGB H.264,\n"
    "  or with --compat 4:2:0 H.264 that browsers and phones play. --zoom Z draws\n"
    "  every pixel as a Z x Z block; --size WxH (such as 1920x1080) takes the\n"
    "  largest zoom whose picture fits and centres it on the theme's idle colour;\n"
    "  with --scale fit the picture fills the frame as far as its proportions\n"
    "  allow, at a fractional scale, sharp (each edge a pixel of mixed colour at\n"
    "  most). --rows used shows only the rows that sound between --from and --to,\n"
    "  packed in their order into as few units as hold them.\n"
    "  The video is in the colours the recording was made in; --theme draws it in\n"
    "  a built-in theme's or a theme file's.\n"
    "  --from and --to take the part between two points, in seconds.\n"
    "  The sound recorded with it (FILE.wav beside FILE.zrec) goes under it,\n"
    "  in its place to the millisecond; --no-audio leaves it out.\n"
    "  --audio FILE lays other sound instead, its first sample heard with the first\n"
    "  frame, S seconds after it (--audio-offset S, negative: before), at TIME on\n"
    "  the clock of the printed start (--audio-starts-at \"2025-03-14 20:16:02.144 +01:00\"),\n"
    "  or where the song starts (--audio-song-start, for a render of the song).\n"
    "  ffmpeg is looked for beside refrender, then on PATH (--ffmpeg PATH names it).\n"
    "  An existing OUT is kept unless --force; --quiet leaves out the progress.\n";

namespace {

// What the encoders may hold between them; the frame sources and this
// process take a few tens of megabytes more.
constexpr uint64_t VideoMemoryBudget = 850ull << 20;
constexpr uint32_t MinPartFrames = 64;

// The command line as parsed. An empty string or a zero sizeWidth means the option was not given;
// offsetGiven and rowsGiven are kept apart because an offset of 0 is a real choice and a RowChoice
// does not tell by itself.
struct VideoOptions {
  std::string file, out, audio, startsAt, ffmpeg, theme;
  int zoom = 0;  // 0: not given
  int sizeWidth = 0, sizeHeight = 0;
  // With no --to the end is 1e18 seconds, so a --from given alone still passes the check that --to
  // lies after it.
  double from = 0, to = 1e18;
  bool compat = false, force = false, quiet = false, songStart = false, noAudio = false;
  bool offsetGiven = false;
  double offset = 0;
  bool rowsGiven = false, fit = false;
  RowChoice rows;
};

// Switches refused by name, so the message says they clash with --video instead of calling them
// unknown. The frame sources are given --raw, --planar and --pad by RunVideo, but never --video,
// so they do not come through here.
const char* const OtherModes[] = {"--png", "--raw", "--planar", "--pad", "--info", "--midi", "--csv"};

// Always returns false, so a function that reports failure as false can set the text and leave in
// one statement.
bool Fail(std::string* error, const std::string& text) {
  *error = text;
  return false;
}

// Fills the options in one pass, then checks how they combine, so the order on the command line
// does not matter. On false, *error holds the reason and *o may be half filled.
bool ParseVideoArgs(int argc, char** argv, VideoOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Null when the option is the last argument; each option that takes a value tests this before
    // using it, and steps i over the value once it is accepted.
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    auto needs = [&](const char* what) { return Fail(error, a + " needs " + what); };
    if (a == "--compat") {
      o->compat = true;
    } else if (a == "--force") {
      o->force = true;
    } else if (a == "--quiet") {
      o->quiet = true;
    } else if (a == "--audio-song-start") {
      o->songStart = true;
    } else if (a == "--no-audio") {
      o->noAudio = true;
    } else if (a == "--replay" || a == "--video" || a == "--audio" || a == "--ffmpeg" || a == "--audio-starts-at" ||
               a == "--theme") {
      // An empty value is refused as well as a missing one, which lets an empty string mean "not
      // given" in the checks below and in RunVideo.
      if (!v || !*v) return needs("a value");
      (a == "--replay"   ? o->file
       : a == "--video"  ? o->out
       : a == "--audio"  ? o->audio
       : a == "--ffmpeg" ? o->ffmpeg
       : a == "--theme"  ? o->theme
                         : o->startsAt) = v;
      ++i;
    } else if (a == "--zoom") {
      char* end = nullptr;
      const long z = v ? std::strtol(v, &end, 10) : 0;
      // strtol stops at the first character that is no digit, so the rest must be empty: "2x"
      // gives 2 with end at "x" and is refused.
      if (!v || !*v || *end || z < MinZoom || z > MaxZoom) return needs("a number from 1 to 4");
      o->zoom = int(z);
      ++i;
    } else if (a == "--rows") {
      // ParseRowChoice writes its own error for a value it refuses; only a missing value needs the
      // text made here.
      if (!v || !ParseRowChoice(v, &o->rows, error)) return v ? false : needs("used");
      o->rowsGiven = true;
      ++i;
    } else if (a == "--scale") {
      if (!v || std::strcmp(v, "fit") != 0) return needs("fit");
      o->fit = true;
      ++i;
    } else if (a == "--size") {
      if (!v || !ParseFrameSize(v, &o->sizeWidth, &o->sizeHeight)) return needs("WIDTHxHEIGHT, such as 1920x1080");
      ++i;
    } else if (a == "--from" || a == "--to") {
      double s = 0;
      // The parser is the one --audio-offset uses and takes a sign, so negative times have to be
      // refused here.
      if (!v || !ParseSignedSeconds(v, &s) || s < 0) return needs("a number of seconds");
      (a == "--from" ? o->from : o->to) = s;
      ++i;
    } else if (a == "--audio-offset") {
      if (!v || !ParseSignedSeconds(v, &o->offset)) return needs("seconds, such as 1.5 or -0.25");
      o->offsetGiven = true;
      ++i;
    } else if (std::find(std::begin(OtherModes), std::end(OtherModes), a) != std::end(OtherModes)) {
      return Fail(error, a + " does not go with --video");
    } else {
      return Fail(error, "unknown argument " + a);
    }
  }
  if (o->file.empty()) return Fail(error, "--replay needs a file");
  if (o->zoom && o->sizeWidth) return Fail(error, "give --zoom or --size, not both");
  if (o->fit && !o->sizeWidth) return Fail(error, "--scale fit needs --size WxH, the frame it fills");
  if (o->to <= o->from) return Fail(error, "--to must lie after --from");
  // Each way of placing the sound counts as 0 or 1: --audio-offset with --audio-song-start makes 2
  // and is refused. None is allowed, and leaves the first sample at the first frame.
  const int alignments = int(o->offsetGiven) + int(!o->startsAt.empty()) + int(o->songStart);
  if (alignments > 1) return Fail(error, "give one of --audio-offset, --audio-starts-at and --audio-song-start");
  if (o->noAudio && !o->audio.empty()) return Fail(error, "give --audio FILE or --no-audio, not both");
  if (alignments && o->audio.empty()) return Fail(error, "--audio-offset, --audio-starts-at and --audio-song-start need --audio FILE");
  const std::string& out = o->out;
  // Compares without regard to case, provided the tail is given in lower case. The name must be
  // longer than the tail, so an output called just ".mp4" is refused.
  auto ends = [&out](const char* tail) {
    const size_t n = std::strlen(tail);
    if (out.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(out[out.size() - n + i])) != tail[i]) return false;
    return true;
  };
  if (!ends(".mp4") && !ends(".mkv")) return Fail(error, "the video's name must end in .mp4 or .mkv");
  return true;
}

// The folder part of a path ("." when there is none) and the name.
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  // Where the separator is '/', a backslash or a colon is an ordinary character of a name and must
  // not cut it. "out/a.mp4" cuts at 3, giving "out" and "a.mp4"; "/a.mp4" cuts at 0 and keeps "/"
  // as its folder.
  size_t cut = path.find_last_of(PathSeparator() == '\\' ? "\\/:" : "/");
  if (cut == std::string::npos) {
    *folder = ".";
    *name = path;
    return;
  }
  *name = path.substr(cut + 1);
  // The root keeps its separator ("/", "C:\"); "C:name" lies in the drive's
  // current folder, "C:".
  const bool root = cut == 0 || (cut == 2 && path[1] == ':');
  *folder = path.substr(0, root || path[cut] == ':' ? cut + 1 : cut);
}

// Puts back together what SplitPath took apart. No separator is added after a root or after "C:",
// where one would turn the drive's current folder into its root.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  const char last = folder.back();
  return last == '/' || last == '\\' || last == ':' ? folder + name : folder + PathSeparator() + name;
}

// Looks at --ffmpeg, then beside this program, then on PATH. A path given with --ffmpeg that is no
// file is an error and does not fall through to the other places. Returns an empty string with
// *error set when nothing is found.
std::string FindFfmpeg(const VideoOptions& o, std::string* error) {
  if (!o.ffmpeg.empty()) {
    if (IsFile(o.ffmpeg)) return o.ffmpeg;
    *error = "--ffmpeg " + o.ffmpeg + ": no such program";
    return std::string();
  }
  const std::string name = std::string("ffmpeg") + ProgramSuffix();
  std::string self = OwnProgramPath(), folder, ignored;
  if (!self.empty()) {
    SplitPath(self, &folder, &ignored);
    const std::string beside = JoinPath(folder, name);
    if (IsFile(beside)) return beside;
  }
  const std::string found = FindOnPath(name);
  if (!found.empty()) return found;
  *error = std::string("no ffmpeg found beside refrender, on PATH or given with --ffmpeg PATH; nothing was written.\n") +
           (PathSeparator() == '\\'
                ? "Install a Windows build of ffmpeg (for example: winget install ffmpeg) or put ffmpeg.exe beside refrender.exe."
                : "Install ffmpeg (for example: sudo apt-get install ffmpeg).");
  return std::string();
}

// Gives the frames per second as a reduced fraction, which stays exact where a decimal would
// round. Euclid's remainders leave the common divisor in x when y reaches 0, and both numbers are
// divided once: for 16 ms, 1000 and 16 go to 16 and 8, then 8 and 0, so the text is "125/2". A
// period of 0 is taken as 1.
std::string RateText(uint32_t periodMs) {
  uint32_t a = 1000, b = periodMs ? periodMs : 1;
  for (uint32_t x = a, y = b; y;) {
    const uint32_t t = x % y;
    x = y, y = t;
    if (!y) a /= x, b /= x;
  }
  return std::to_string(a) + "/" + std::to_string(b);
}

// Keeps the last part of what a child says, enough for its error.
void KeepTail(std::string* text, const char* data, long n) {
  // Cutting from the front keeps the newest 8192 bytes, however much a child writes. RunToEnd's
  // output passes through here too, so a caller gets no more than that of it.
  text->append(data, size_t(n));
  if (text->size() > 8192) text->erase(0, text->size() - 8192);
}

// Text of nothing but spaces and line ends comes back empty, which callers test to leave out the
// part of a message that would quote it.
std::string Trimmed(const std::string& t) {
  size_t a = 0, b = t.size();
  while (a < b && (t[a] == '\n' || t[a] == '\r' || t[a] == ' ')) ++a;
  while (b > a && (t[b - 1] == '\n' || t[b - 1] == '\r' || t[b - 1] == ' ')) --b;
  return t.substr(a, b - a);
}

// Drains a pipe into `text` (or the progress reader); true once it is closed.
bool Drain(PipeEnd* end, std::string* text, ProgressReader* progress) {
  // A pipe already closed counts as done, so callers may go on asking in each round after a child
  // has finished.
  if (*end == NoPipe) return true;
  char buffer[65536];
  // Reads until nothing is waiting, not just once: a child whose pipe is full blocks in its write.
  // A count of 0 means nothing for now, and a negative one that the pipe is at its end.
  for (;;) {
    const long n = ReadAvailable(*end, buffer, sizeof buffer);
    if (n == 0) return false;
    if (n < 0) {
      ClosePipeEnd(end);
      return true;
    }
    if (progress) FeedProgress(progress, buffer, size_t(n));
    if (text) KeepTail(text, buffer, n);
  }
}

// One stretch of the frames and the two children that make its file: source draws, encoder codes.
// The frames go straight from one to the other; the three pipe ends held here are this process's
// reading ends.
struct Part {
  VideoPart frames;
  std::string name;  // its file in the work folder
  // RunVideo lowers this for a single part when its encoder runs out of memory. At 0 no number has
  // been set, and the message about that retry takes X264Threads' figure instead.
  int threads = 0;   // the encoder's own
  Child source, encoder;
  PipeEnd progress = NoPipe, sourceErrors = NoPipe, encoderErrors = NoPipe;
  ProgressReader reader;
  std::string sourceText, encoderText;
};

// Everything a run has started and made, to end and remove it on any exit.
struct Run {
  // Filled completely before the first child is started, so the vector never moves a Part whose
  // children are running.
  std::vector<Part> parts;
  // Children that live on RunToEnd's stack; each is taken off again before that function returns,
  // or the pointer would outlive it.
  std::vector<Child*> others;
  std::string work;  // the work folder; empty until made
  // A file is listed before it is written, so one left half made is removed too.
  std::vector<std::string> files;  // in it
  ~Run() { Clean(); }
  // Children go first and files after them, since Windows will not delete a file that a process
  // holds open in the usual way. RunVideo calls this itself on some paths and the destructor calls
  // it again; with work emptied, the second call leaves the file system alone.
  void Clean() {
    for (Part& p : parts) {
      KillChild(&p.source);
      KillChild(&p.encoder);
      ClosePipeEnd(&p.progress);
      ClosePipeEnd(&p.sourceErrors);
      ClosePipeEnd(&p.encoderErrors);
    }
    for (Child* c : others) KillChild(c);
    others.clear();
    if (!work.empty()) {
      for (const std::string& f : files) RemoveFile(JoinPath(work, f));
      RemoveFolder(work);
      work.clear();
    }
  }
};

// Runs a child to its end, keeping what it writes; false when interrupted.
bool RunToEnd(Run* run, ChildSpec spec, std::string* output, std::string* errors, int* exitCode, std::string* error) {
  Pipe out, err;
  if (!MakePipe(&out, false, error) || !MakePipe(&err, false, error)) return false;
  spec.output = out.write;
  spec.errors = err.write;
  Child child;
  const bool started = StartChild(spec, &child, error);
  // The child has its own copies of the write ends. While this process kept one open, the read end
  // would never report the pipe closed and the loop below would not finish.
  ClosePipeEnd(&out.write);
  ClosePipeEnd(&err.write);
  if (!started) {
    ClosePipeEnd(&out.read);
    ClosePipeEnd(&err.read);
    return false;
  }
  run->others.push_back(&child);
  // Output nobody asked for is still read, or a talkative child would fill the pipe and hang.
  std::string discard;
  for (;;) {
    const bool outDone = Drain(&out.read, output ? output : &discard, nullptr);
    const bool errDone = Drain(&err.read, errors, nullptr);
    if (Interrupted()) break;
    // All three are needed: a child can end with text still in its pipes, and it can close its
    // pipes before its exit code is known.
    if (outDone && errDone && ChildEnded(&child)) break;
    SleepMs(20);
  }
  run->others.pop_back();
  ClosePipeEnd(&out.read);
  ClosePipeEnd(&err.read);
  // Asked again after the loop, so a child that Ctrl-C ended by itself counts as interrupted and
  // not as failed.
  if (Interrupted()) {
    KillChild(&child);
    *error = "interrupted";
    return false;
  }
  *exitCode = child.exitCode;
  // True says only that the child ran to its end; a non-zero exit code is left for the caller to
  // judge.
  return true;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return Fail(error, "cannot write " + path);
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first in the test so the file is closed even after a short write, and so an
  // error that shows only when the buffer is flushed counts as well.
  if (std::fclose(f) != 0 || !ok) return Fail(error, "cannot write " + path);
  return true;
}

// Seconds on a clock that setting the system time does not move. Its zero point means nothing, so
// only differences are of use.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The sound to lay under the video, with what the closing lines print about it. offset is in
// seconds from the first frame to the sound's first sample, negative when the sound begins
// earlier, and is set only for an --audio file.
struct Sound {
  VideoSound sound;
  int rate = 0;
  double offset = 0;
  bool fromSongStart = false;
};

// Returns the exit code 1, so a failing step in RunVideo can print and return in one statement.
int Report(const std::string& error) {
  std::fprintf(stderr, "refrender: %s\n", error.c_str());
  return 1;
}

}  // namespace

// Looks at every argument alike, so "--video" counts even where it stands as another option's
// value.
bool WantsVideo(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--video") == 0) return true;
  return false;
}

// Returns 0 for a whole video, 1 for a failure and also for a video cut short by damage in the
// recording, 2 for a bad command line or when --rows finds no row, and 130 when interrupted.
int RunVideo(int argc, char** argv) {
  VideoOptions o;
  std::string error;
  if (!ParseVideoArgs(argc, argv, &o, &error)) {
    std::fprintf(stderr, "refrender: %s\n%s", error.c_str(), VideoUsage);
    return 2;
  }
  std::string outFolder, outName;
  SplitPath(o.out, &outFolder, &outName);
  // Paths are checked before the recording is read, so a wrong name is told at once and not after
  // the coding.
  if (!IsDirectory(outFolder)) return Report("the folder " + outFolder + " does not exist");
  if (IsDirectory(o.out)) return Report(o.out + " is a folder");
  if (IsFile(o.out) && !o.force) return Report(o.out + " exists; give --force to replace it");
  if (!o.audio.empty() && !IsFile(o.audio)) return Report("cannot read " + o.audio);
  const std::string ffmpeg = FindFfmpeg(o, &error);
  if (ffmpeg.empty()) return Report(error);
  const std::string self = OwnProgramPath();
  if (self.empty()) return Report("cannot tell where this program lies, to draw the frames");

  std::vector<uint8_t> data;
  if (!ReadWholeFile(o.file, &data, &error)) return Report(error);
  Survey survey;
  survey.from = o.from;
  survey.to = o.to;
  // Static storage starts zeroed and takes no room on the stack. ChosenRows is handed it below
  // even without --rows, when the survey was not asked to fill it.
  static RowSurvey rowSurvey;
  if (o.rowsGiven) survey.rows = &rowSurvey;
  const RecordReadResult read = SurveyRecording(data, &survey);
  if (!read.HeaderOk) return Report(o.file + ": " + read.Error);
  const RecordHeader& h = read.Header;
  // Damage after a good header does not stop the run as long as frames in the range were found
  // before it; those become the video, and the damage is reported at the end.
  if (survey.inRange == 0) {
    if (read.Damaged) return Report(o.file + ": " + read.Error + "; no frames before it in the range asked for");
    return Report("no recorded frames in the range asked for");
  }
  const uint32_t period = h.TimerPeriod;
  // Worked out once, here, and handed to every part.
  const RowMap rows = ChosenRows(o.rows, rowSurvey);
  if (o.rowsGiven && rows.Count == 0) {
    std::fprintf(stderr, "refrender: no row sounds in the range asked for; nothing was written\n");
    return 2;
  }
  // The header's number of units is only a lower bound: when the survey met more, the picture is
  // made wide enough for them. With --rows the rows kept decide alone.
  const int units = o.rowsGiven ? UnitsForRows(rows) : std::max(survey.maxUnits, int(h.Units));
  const int width = WindowWidthFor(units), height = WindowHeight;

  VideoPicture picture;
  FitPlan fit;
  if (o.sizeWidth) {
    const bool fits = o.fit ? FitScaledPicture(width, height, o.sizeWidth, o.sizeHeight, &fit, &picture)
                            : FitPicture(width, height, o.sizeWidth, o.sizeHeight, MaxZoom, &picture);
    if (!fits) {
      char text[160];
      std::snprintf(text, sizeof text, "--size %dx%d is too small: %s is %d x %d at zoom 1", o.sizeWidth,
                    o.sizeHeight, o.rowsGiven ? "the picture of the rows kept" : "the recording's window", width, height);
      return Report(text);
    }
  } else {
    picture = ZoomedPicture(width, height, o.zoom ? o.zoom : 1);
  }
  if (o.compat && (picture.frameWidth % 2 || picture.frameHeight % 2))
    return Report("--compat needs an even width and height (4:2:0 colour covers 2 x 2 pixels)");
  if (o.compat && !o.fit) {  // a fitted picture blends its edges anyway
    const std::string warning = CompatWarning(picture);
    if (!warning.empty()) std::fprintf(stderr, "refrender: %s\n", warning.c_str());
  }

  // Declared before the first child is started, so each return from here on ends and removes what
  // was made. The interrupt is caught from here too, and asked for with Interrupted() between
  // steps.
  Run run;
  CatchInterrupt();

  // The sound is looked at before anything is drawn: a file ffmpeg cannot
  // read as sound ends the run here, with nothing written.
  Sound sound;
  if (!o.audio.empty()) {
    ChildSpec probe;
    probe.program = ffmpeg;
    probe.args = SoundProbeArguments(o.audio);
    std::string wav, said;
    int code = -1;
    if (!RunToEnd(&run, probe, &wav, &said, &code, &error)) {
      if (!Interrupted()) return Report(error);
      std::fprintf(stderr, "refrender: interrupted; nothing was written\n");
      return 130;
    }
    int channels = 0;
    if (code != 0 || !ParseWavHeader(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &sound.rate, &channels))
      return Report(o.audio + " holds no sound ffmpeg can read; no video written" +
                    (Trimmed(said).empty() ? std::string() : " (" + Trimmed(said) + ")"));
    if (o.offsetGiven) {
      sound.offset = o.offset;
    } else if (!o.startsAt.empty()) {
      int64_t heard = 0;
      if (!ParseWallTime(o.startsAt, h.UtcOffsetMinutes, &heard))
        return Report("--audio-starts-at takes a time such as \"2025-03-14 20:16:02.144 +01:00\"");
      // The clock at the range's first frame, counted on from the first tick at the nominal
      // period: a first clock of 5000, 60 frames skipped and 16 ms a frame give 5960. A sound
      // heard 1500 ms after that moment gets an offset of 1.5, one heard earlier a negative
      // offset.
      const uint32_t firstClock = survey.firstClock + survey.firstInRange * period;
      sound.offset = double(heard - RecordingClockUtcMs(h, firstClock)) / 1000.0;
    } else if (o.songStart) {
      std::string why;
      if (!SongStartOffset(survey.plays, h.DelayTicks, period, survey.firstInRange, &sound.offset, &why))
        return Report("--audio-song-start: " + why);
      sound.fromSongStart = true;
    }
    sound.sound.file = AbsolutePath(o.audio);  // the joining runs in the work folder
    sound.sound.channels = channels;
    sound.sound.shift = SamplesFor(sound.offset, sound.rate);
    sound.sound.length = VideoSamples(survey.inRange, period, sound.rate);
    sound.sound.codec = SoundCodec(o.compat, o.out);
  }
  // Else the sound recorded with it, when there is one.
  RecordingSound own;
  if (o.audio.empty() && !o.noAudio && !LoadRecordingSound(o.file, survey, h, &own, &error))
    return Report(error + "; give --no-audio for a video without it");
  // A recording without usable sound is no failure: the video is made silent, and own.missing
  // gives the reason in the closing lines.
  const bool ownSound = o.audio.empty() && !o.noAudio && own.Usable();
  const bool withSound = !o.audio.empty() || ownSound;

  // Three bytes a pixel, widened before multiplying so a large frame cannot overflow int: 1920 x
  // 1080 gives 6220800.
  const uint64_t frameBytes = uint64_t(picture.frameWidth) * uint64_t(picture.frameHeight) * 3;
  // A 32-bit ffmpeg has a few GB of its own whatever the machine has: its
  // encoders are planned to fit in them.
  const ProgramImage image = ReadProgramImageFile(ffmpeg);
  const int cores = CoresAvailable();
  const uint64_t physical = PhysicalMemoryBytes();
  // With --compat, fitted or not, the plan is bound by ffmpeg's address space and by half the
  // machine's memory, or 4 GB when that is not known. The lossless plans share VideoMemoryBudget
  // instead, and a fitted picture also has the needs of its frame sources counted.
  const EncoderPlan plan =
      o.compat ? PlanCompatEncoders(cores, picture.frameHeight, frameBytes, survey.inRange, EncoderSpaceBytes(image),
                                    physical ? physical / 2 : 4ull << 30)
      : o.fit  ? PlanEncodersBeside(cores, frameBytes, survey.inRange, VideoMemoryBudget, FitSourceBytes(fit, frameBytes))
               : PlanEncoders(cores, frameBytes, survey.inRange, VideoMemoryBudget);
  const std::vector<VideoPart> parts = SplitFrames(survey.firstInRange, survey.inRange, plan.parts, MinPartFrames);
  VideoCoding coding;
  coding.compat = o.compat;
  coding.threads = plan.threads;
  // coding keeps a bare pointer into this string, so it has to live as long as coding and the
  // copies made of it for each part.
  const std::string rate = RateText(period);
  coding.rate = rate.c_str();

  // Everything is written in a folder beside the output and moved into
  // place when whole, so a failed run leaves nothing that looks finished.
  if (!MakeWorkFolder(AbsolutePath(outFolder), ".refrender-video-", &run.work, &error)) return Report(error);
  // A theme is read once, here, and handed to every part as the colours it
  // gave, so what cannot be used in it is said once.
  std::vector<std::string> themeArgs;
  if (!o.theme.empty()) {
    Palette colours;
    LoadThemeOrSay(o.theme, self, &colours);
    run.files.push_back("colours.txt");
    const std::string path = JoinPath(run.work, "colours.txt");
    if (!WriteTextFile(path, ThemeText(colours), &error)) return Report(error);
    themeArgs = {"--theme", path};
  }
  // Laid on the video's timeline, into a file the join takes as it is.
  RangeSound ownRange;
  if (ownSound) {
    if (!o.quiet) std::fprintf(stderr, "aligning the recording's sound (%s)\n", own.path.c_str());
    run.files.push_back("sound.wav");
    // Interrupted is passed in to be asked during the work, so false may mean a stop and not an
    // error; the two are told apart below.
    if (!WriteRangeSound(own, survey, period, JoinPath(run.work, "sound.wav"), Interrupted, &ownRange, &error)) {
      if (!Interrupted()) return Report(error);
      run.Clean();
      std::fprintf(stderr, "refrender: interrupted; nothing was written\n");
      return 130;
    }
    sound.rate = int(own.timeline.rate);
    // A bare name is enough, because the join runs with the work folder as its current folder. An
    // --audio file lies elsewhere and needs its absolute path.
    sound.sound.file = "sound.wav";
    sound.sound.channels = own.timeline.channels;
    sound.sound.length = ownRange.frames;
    sound.sound.codec = SoundCodec(o.compat, o.out);
  }
  // Both endings that ParseVideoArgs lets through have four characters, dot included. A longer one
  // added there would be cut wrongly here.
  const std::string ext = o.out.substr(o.out.size() - 4);
  if (!o.quiet) {
    char scale[48];
    if (o.fit) std::snprintf(scale, sizeof scale, "scale %.3f, %d x %d", fit.scale, fit.width, fit.height);
    else std::snprintf(scale, sizeof scale, "zoom %d", picture.zoom);
    std::fprintf(stderr, "rendering %lu frames of %d x %d at %s frames a second (%s), in %zu part%s\n",
                 static_cast<unsigned long>(survey.inRange), picture.frameWidth, picture.frameHeight, rate.c_str(),
                 scale, parts.size(), parts.size() == 1 ? "" : "s");
    if (o.compat && plan.threads > 0)
      std::fprintf(stderr, "ffmpeg is a %s program, with %d GB of address space for each encoder: %d encoder thread%s%s\n",
                   MachineName(image), int(AddressSpaceBytes(image) >> 30), plan.threads, plan.threads == 1 ? "" : "s",
                   parts.size() > 1 ? " in each part" : "");
  }

  std::vector<std::string> names;
  for (size_t k = 0; k < parts.size(); ++k) {
    Part part;
    part.frames = parts[k];
    // The parts are MP4 whatever the output is; only the join writes the container that was asked
    // for.
    part.name = "part" + std::to_string(k) + ".mp4";
    part.threads = coding.threads;
    names.push_back(part.name);
    run.files.push_back(part.name);
    run.parts.push_back(part);
  }
  // Starts a part's two children and keeps the reading ends in p. It also serves the second try of
  // a part, so the caller must first close p's old pipes and clear its reader and texts. If only
  // the source starts, false is returned and Run ends it.
  auto start = [&](Part& p) {
    Pipe frames, progress, sourceErrors, encoderErrors;
    if (!MakePipe(&frames, true, &error) || !MakePipe(&progress, false, &error) ||
        !MakePipe(&sourceErrors, false, &error) || !MakePipe(&encoderErrors, false, &error))
      return false;
    ChildSpec source;
    source.program = self;
    char from[32], to[32];
    std::snprintf(from, sizeof from, "%.6f", FrameBound(p.frames.first, period));
    // The upper bound is that of the frame after the part's last one, so a part of 64 frames from
    // frame 128 runs from the bound of 128 to the bound of 192.
    std::snprintf(to, sizeof to, "%.6f", FrameBound(p.frames.first + p.frames.count, period));
    source.args = {"--replay", o.file, "--raw", "--zero-copy", "--from", from, "--to", to};
    if (SourceIsPlanar(coding)) source.args.push_back("--planar");
    if (picture.padded) source.args.insert(source.args.end(), {"--pad", PadArgument(picture)});
    if (o.fit) source.args.insert(source.args.end(), {"--scale-to", std::to_string(fit.width) + "x" + std::to_string(fit.height)});
    // The rows go as a finished list. A source left to choose would see only the rows that sound
    // in its own stretch, and the parts would not match in size or layout.
    if (o.rowsGiven) source.args.insert(source.args.end(), {"--rows", RowListText(rows)});
    source.args.insert(source.args.end(), themeArgs.begin(), themeArgs.end());
    source.output = frames.write;
    source.errors = sourceErrors.write;
    ChildSpec encoder;
    encoder.program = ffmpeg;
    VideoCoding own = coding;
    own.threads = p.threads;
    encoder.args = PartArguments(picture, own, JoinPath(run.work, p.name));
    encoder.input = frames.read;
    encoder.output = progress.write;
    encoder.errors = encoderErrors.write;
    const bool started = StartChild(source, &p.source, &error) && StartChild(encoder, &p.encoder, &error);
    // This process must let go of both ends of the frames pipe. The encoder sees the end of its
    // input only when no writing end is left open, and the source notices a dead encoder only when
    // no reading end is.
    ClosePipeEnd(&frames.read);
    ClosePipeEnd(&frames.write);
    ClosePipeEnd(&progress.write);
    ClosePipeEnd(&sourceErrors.write);
    ClosePipeEnd(&encoderErrors.write);
    p.progress = progress.read;
    p.sourceErrors = sourceErrors.read;
    p.encoderErrors = encoderErrors.read;
    return started;
  };
  for (Part& p : run.parts)
    if (!start(p)) return Report(error);

  ProgressPacer pacer;
  pacer.terminal = ErrorsGoToTerminal();
  // Length of the progress line now standing on the terminal. It stays 0 when the errors go
  // elsewhere, so it also tells whether a line end is owed before other text.
  size_t shownLength = 0;
  const double began = Now();
  const long total = long(survey.inRange);
  auto show = [&](long done) {
    if (o.quiet || !ProgressDue(&pacer, done, total, Now() - began)) return;
    const std::string text = ProgressText(done, total, Now() - began);
    if (pacer.terminal) {
      // Rewrites the line in place, with spaces to cover a longer one before it: 37 characters
      // after 40 are followed by 3 spaces.
      std::fprintf(stderr, "\r%s%*s", text.c_str(), int(shownLength > text.size() ? shownLength - text.size() : 0), "");
      shownLength = text.size();
    } else {
      std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::fflush(stderr);
  };
  // Cleans up before it prints, so that nothing is left by the time the message says so.
  auto interrupted = [&]() {
    if (shownLength) std::fputc('\n', stderr);
    run.Clean();
    std::fprintf(stderr, "refrender: interrupted; nothing was written\n");
    return 130;
  };
  for (;;) {
    // Ctrl-C on a terminal reaches the children too: the first to end may
    // be one of them, which is no failure of its own.
    if (Interrupted()) return interrupted();
    // Stays true only if, in one and the same round, every part has its three pipes closed and
    // both its children ended.
    bool all = true;
    long done = 0;
    for (Part& p : run.parts) {
      // Each pipe is drained into a variable of its own. Chained with &&, the first pipe still
      // open would keep the others from being read, and their children could block.
      const bool a = Drain(&p.progress, nullptr, &p.reader);
      const bool b = Drain(&p.sourceErrors, &p.sourceText, nullptr);
      const bool c = Drain(&p.encoderErrors, &p.encoderText, nullptr);
      const bool sourceEnded = ChildEnded(&p.source), encoderEnded = ChildEnded(&p.encoder);
      const bool ended = sourceEnded && encoderEnded;
      all = all && a && b && c && ended;
      // Capped, so that no part adds more than its own frames to the progress shown.
      done += std::min<long>(p.reader.frames, long(p.frames.count));
      if (!p.encoder.running && p.encoder.exitCode != 0) {
        // On Ctrl-C the encoder may end before this process has noted the interrupt. The pause
        // gives it time to arrive, and lets the encoder's last words reach the pipe for the drain
        // below.
        SleepMs(100);
        if (Interrupted()) return interrupted();
        Drain(&p.encoderErrors, &p.encoderText, nullptr);
        if (shownLength) std::fputc('\n', stderr);
        shownLength = 0;
        const std::string said = Trimmed(p.encoderText);
        std::string memory;
        // Only a lack of memory is worth another try, with fewer threads; any other failure ends
        // the run with what ffmpeg said.
        if (!RanOutOfMemory(said, &memory))
          return Report("ffmpeg failed (exit " + std::to_string(p.encoder.exitCode) + ")" +
                        (said.empty() ? std::string() : ": " + said));
        const int fewer = FewerThreads(p.threads, cores, picture.frameHeight);
        if (fewer == 0)
          return Report("ffmpeg ran out of memory with one encoder thread (" + memory + "). " +
                        OutOfMemoryAdvice(image, ffmpeg));
        std::fprintf(stderr, "refrender: part %d of %zu ran out of memory with %d encoder threads (%s); making it again "
                     "with %d\n", int(&p - run.parts.data()) + 1, run.parts.size(),
                     p.threads ? p.threads : X264Threads(cores, picture.frameHeight), memory.c_str(), fewer);
        // The part starts over from its first frame, so the source goes too. The reader is reset
        // because frames counted in the first try would spoil both the progress and the exact
        // count checked after the loop.
        KillChild(&p.source);
        ClosePipeEnd(&p.progress);
        ClosePipeEnd(&p.sourceErrors);
        ClosePipeEnd(&p.encoderErrors);
        p.reader = ProgressReader();
        p.sourceText.clear();
        p.encoderText.clear();
        p.threads = fewer;
        if (!start(p)) return Report(error);
        // The flags of this round were taken from the old children. If those had all ended, the
        // loop could otherwise finish while the new ones are still running.
        all = false;
      }
    }
    show(done);
    if (all) break;
    SleepMs(100);
  }
  if (shownLength) std::fputc('\n', stderr);  // the line kept up to date stays
  shownLength = 0;
  // An interrupt during the last round has to be seen here, before sources it cut short are taken
  // for failed ones.
  if (Interrupted()) return interrupted();
  for (const Part& p : run.parts) {
    // A damaged recording ends every frame source with its error: the
    // frames before the damage are all the parts hold.
    const bool sourceOk = p.source.exitCode == 0 || (read.Damaged && p.source.exitCode == 1);
    // An encoder whose source dies early just sees its input end and may exit with 0. The source's
    // exit code and an exact count of coded frames are what reveal a part that is too short.
    if (!sourceOk || p.reader.frames != long(p.frames.count)) {
      const std::string said = Trimmed(p.sourceText);
      return Report("drawing the frames failed (" + std::to_string(p.reader.frames) + " of " +
                    std::to_string(p.frames.count) + " coded)" + (said.empty() ? std::string() : ": " + said));
    }
  }

  // Joined without coding again, the sound laid under it.
  run.files.push_back("parts.txt");
  if (!WriteTextFile(JoinPath(run.work, "parts.txt"), PartList(names), &error)) return Report(error);
  const std::string partial = "video" + ext;
  run.files.push_back(partial);
  ChildSpec join;
  join.program = ffmpeg;
  join.folder = run.work;  // the parts by their names: nothing in the folder's path can upset ffmpeg
  // A null sound makes a video without any.
  join.args = JoinArguments("parts.txt", withSound ? &sound.sound : nullptr, partial);
  std::string said;
  int code = -1;
  bool flacInstead = false;
  for (;;) {
    if (!RunToEnd(&run, join, nullptr, &said, &code, &error)) return Interrupted() ? interrupted() : Report(error);
    // Tries the join a second time in one case only: ffmpeg refused ALAC in MP4. The flag keeps a
    // failure with FLAC from looping, and later has the change of codec printed.
    if (code == 0 || flacInstead || !withSound || !RefusesAlacInMp4(said)) break;
    flacInstead = true;
    sound.sound.codec = "flac";
    // RunToEnd appends to this text, so the first refusal would otherwise show up in the second
    // try's error.
    said.clear();
    join.args = JoinArguments("parts.txt", &sound.sound, partial);
  }
  if (code != 0)
    return Report("ffmpeg failed to join the parts (exit " + std::to_string(code) + ")" +
                  (Trimmed(said).empty() ? std::string() : ": " + Trimmed(said)));
  if (!MoveFileOver(JoinPath(run.work, partial), o.out, &error)) return Report(error);
  // The joined file has left the work folder and was the last one listed, so popping takes exactly
  // its name off. A file listed after it would break this.
  run.files.pop_back();
  run.Clean();

  std::printf("video: %s, %lu frames of %d x %d at %s frames a second\n", o.out.c_str(),
              static_cast<unsigned long>(survey.inRange), picture.frameWidth, picture.frameHeight, rate.c_str());
  std::printf("first frame shown at %s (local time of the recording machine)\n",
              FirstTickTime(h, survey.firstClock + survey.firstInRange * period).c_str());
  if (!o.audio.empty()) {
    // The sign is told in words: an offset of -0.25 prints as "0.250 s before", with the matching
    // samples cut from the sound's head.
    const double s = sound.offset < 0 ? -sound.offset : sound.offset;
    std::printf("sound: %s, its first sample %.3f s %s the first frame%s (%lld samples at %d Hz %s)\n", o.audio.c_str(),
                s, sound.offset < 0 ? "before" : "after", sound.fromSongStart ? ", where the song starts" : "",
                static_cast<long long>(sound.sound.shift < 0 ? -sound.sound.shift : sound.sound.shift), sound.rate,
                sound.sound.shift < 0 ? "cut from its head" : "of silence before it");
  }
  if (ownSound) std::printf("%s\n", OwnSoundLine(own, ownRange).c_str());
  else if (o.audio.empty() && !o.noAudio && own.entries) std::printf("sound: none (%s)\n", own.missing.c_str());
  if (flacInstead) std::printf("sound coded as FLAC: this ffmpeg cannot put ALAC in MP4\n");
  // The delay that counts is a whole number of ticks: 10 ticks of 16 ms print as 160 ms, beside
  // the DelayMs of the header.
  if (h.DelayTicks > 0)
    std::printf("display delay /d%u: each frame shows the player as it stood %u ms (%u ticks) before the frame was on screen\n",
                unsigned(h.DelayMs), unsigned(h.DelayTicks * period), unsigned(h.DelayTicks));
  std::fflush(stdout);
  // The video is already in place here, but the exit code 1 lets a script notice that it is cut
  // short. A mere missing end mark gets a note and still returns 0.
  if (read.Damaged) {
    std::fprintf(stderr, "refrender: %s: %s; the video holds the %lu frames before it\n", o.file.c_str(),
                 read.Error.c_str(), static_cast<unsigned long>(survey.inRange));
    return 1;
  }
  if (!read.Ended)
    std::fprintf(stderr, "refrender: %s has no end mark (cut off by a crash or a kill); the video holds its %lu frames\n",
                 o.file.c_str(), static_cast<unsigned long>(survey.inRange));
  return 0;
}
