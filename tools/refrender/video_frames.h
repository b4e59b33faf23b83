// Raw frames for an encoder, from the pixel surface's canvas (0x00BBGGRR):
// packed RGB24, or three planes G, B, R (ffmpeg's gbrp order), the canvas
// placed on a larger frame of one colour when asked. Only the parts of rows
// that changed are converted again.
#pragma once
#include <cstdint>
#include <vector>

struct RawFrames {
  int width = 0, height = 0;            // the canvas
  int frameWidth = 0, frameHeight = 0;  // what is sent
  int x = 0, y = 0;                     // the canvas in it
  bool planar = false;
  uint32_t backdrop = 0;
  std::vector<uint32_t> last;           // the canvas as last seen
  std::vector<uint32_t> changed;        // per run of a row: the frame that last changed it
  // The frames as sent, used in turn: a frame handed over to a pipe stays
  // untouched until the pipe has surely been read past it.
  std::vector<std::vector<uint8_t>> ring;
  std::vector<uint32_t> converted;      // per ring frame: up to which frame it is
  uint32_t frames = 0;                  // seen so far
  bool handOver = false;
};

// The frame is the canvas itself unless frameWidth x frameHeight is larger;
// the canvas must fit in it at (x, y).
void InitRawFrames(RawFrames* f, int width, int height, bool planar, int frameWidth, int frameHeight, int x, int y,
                   uint32_t backdrop);
// The frame for the canvas's pixels now; valid until the next call.
const std::vector<uint8_t>& RawFrame(RawFrames* f, const uint32_t* pixels);
// The same for a canvas its maker draws straight into `last`, saying where
// it drew: per row, a byte for each run of RawRun pixels.
constexpr int RawRun = 64;
const std::vector<uint8_t>& RawFrameDrawn(RawFrames* f, const uint8_t* drawn);

// On Linux, when standard output is a pipe: the frames' pages are handed to
// it rather than copied in (its reader must copy them out, as ffmpeg does).
// False, and nothing changed, where that cannot be done.
bool HandOverFrames(RawFrames* f);
// Writes the frame last made to standard output; false when it failed.
bool WriteRawFrame(RawFrames* f, const std::vector<uint8_t>& frame);
