// The plan of a video: where the picture lies in the frame, how the frames
// are split into parts coded side by side, and the ffmpeg command lines
// that code, join and lay sound under them. Plain data in, argument lists
// out: nothing here runs anything.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// "1920x1080" (an x or X between two whole numbers).
bool ParseFrameSize(const std::string& text, int* width, int* height);

struct VideoPicture {
  int zoom = 1;
  int frameWidth = 0, frameHeight = 0;  // the video's frames
  // What the frame source sends at zoom 1: a source frame of this size with
  // the picture at (sourceX, sourceY) on the palette's idle grey...
  int sourceWidth = 0, sourceHeight = 0, sourceX = 0, sourceY = 0;
  // ...enlarged zoom times, then cut to the frame from this corner.
  int cropX = 0, cropY = 0;
  bool padded = false;  // the source is larger than the picture
};

// The picture of the display (width x height at zoom 1) at `zoom`, filling
// the frame.
VideoPicture ZoomedPicture(int width, int height, int zoom);
// The largest zoom up to maxZoom whose picture fits a frame of
// frameWidth x frameHeight, centred; false when not even zoom 1 fits.
bool FitPicture(int width, int height, int frameWidth, int frameHeight, int maxZoom, VideoPicture* out);
// Why --compat blurs this picture's colours, for a warning; empty when
// every drawn pixel covers whole cells of 4:2:0's 2 x 2 colour grid.
std::string CompatWarning(const VideoPicture& p);
// "WxH+X+Y", how the frame source is told where the picture goes.
std::string PadArgument(const VideoPicture& p);
bool ParsePadArgument(const std::string& text, int* width, int* height, int* x, int* y);

// A run of frames of the range, coded by one encoder.
struct VideoPart {
  uint32_t first = 0;  // frame number from the recording's first tick
  uint32_t count = 0;
};
// Parts of about the same length; a part is never shorter than minFrames
// (so fewer parts for short videos), at least one.
std::vector<VideoPart> SplitFrames(uint32_t first, uint32_t count, int parts, uint32_t minFrames);
// Seconds half a frame before frame `frame`: a --from / --to bound that
// picks frames from it on (or before it), with no frame on the bound.
double FrameBound(uint32_t frame, uint32_t periodMs);

struct EncoderPlan {
  int parts = 1;
  int threads = 1;  // the encoder's own threads in each part
};
// Parts and threads for the cores and a memory budget: an encoder holds a
// few of the frames it codes, more with more threads of its own.
EncoderPlan PlanEncoders(int cores, uint64_t frameBytes, uint32_t frames, uint64_t budgetBytes);
uint64_t EncoderBytes(uint64_t frameBytes, int threads);

// --compat leaves the count of threads to x264 (threads 0): 1.5 a core, at
// most one per two rows of macroblocks. X264Threads is that count.
int X264Threads(int cores, int frameHeight);
// What a --compat encoder holds: its lookahead's frames, and a few more for
// each thread of its own.
uint64_t CompatEncoderBytes(uint64_t frameBytes, int threads);
// Parts and threads for --compat when one encoder process has room for
// processBytes (0: no limit of its own) and all of them for totalBytes:
// x264's own count when it fits, else fewer threads in each part and more
// parts side by side, as far as totalBytes goes.
EncoderPlan PlanCompatEncoders(int cores, int frameHeight, uint64_t frameBytes, uint32_t frames, uint64_t processBytes,
                               uint64_t totalBytes);
// Threads for an encoder made again after it ran out of memory with
// `threads` (0: x264's own count); 0 when it had one already.
int FewerThreads(int threads, int cores, int frameHeight);

struct VideoCoding {
  bool compat = false;  // 4:2:0 H.264 for browsers instead of lossless RGB
  int threads = 0;  // the encoder's own threads; 0: as many as x264 takes by itself
  const char* rate = "125/4";  // frames a second, as ffmpeg takes it
};
// What the frame source is asked for: planes G, B, R, or packed RGB.
bool SourceIsPlanar(const VideoCoding& c);
// ffmpeg's arguments (after its name) for one part: raw frames of the source
// size on standard input, the video to `out`, progress on standard output.
std::vector<std::string> PartArguments(const VideoPicture& p, const VideoCoding& c, const std::string& out);

struct VideoSound {
  std::string file;
  int64_t shift = 0;   // samples of silence put before it; negative: cut from its head
  int channels = 1;
  int64_t length = 0;  // samples: the video's length
  const char* codec = "alac";
};
// Whole samples for an offset in seconds, and the video's length in them.
int64_t SamplesFor(double seconds, int sampleRate);
int64_t VideoSamples(uint32_t frames, uint32_t periodMs, int sampleRate);
// The sound's codec for the output: lossless with lossless video (ALAC, or
// FLAC in .mkv), AAC with --compat.
const char* SoundCodec(bool compat, const std::string& out);
// True when ffmpeg's error says its MP4 writer cannot hold ALAC (before
// ffmpeg 4.2): the sound then goes in as FLAC, lossless too.
bool RefusesAlacInMp4(const std::string& ffmpegErrors);
std::string SoundFilter(const VideoSound& s);
// ffmpeg's arguments to join the parts (listed in `list`) without coding
// them again and lay the sound, when there is one, under them.
std::vector<std::string> JoinArguments(const std::string& list, const VideoSound* sound, const std::string& out);
// The concat list naming the parts' files, for an ffmpeg that runs in their
// folder (an older one on Windows does not find names beside a list given
// by a whole path).
std::string PartList(const std::vector<std::string>& names);
// ffmpeg's arguments that read the first bit of a sound file and write it as
// WAV to standard output, whose header tells the rate and channels.
std::vector<std::string> SoundProbeArguments(const std::string& file);
bool ParseWavHeader(const uint8_t* data, size_t size, int* sampleRate, int* channels);

// One command line for CreateProcess, quoted the way the C runtime splits it
// again into the same arguments.
std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& args);
