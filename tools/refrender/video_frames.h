// Raw frames for an encoder, from the pixel surface's canvas (0x00BBGGRR):
// packed RGB24, or three planes G, B, R (ffmpeg's gbrp order), the canvas
// placed on a larger frame of one colour when asked. Only the rows that
// changed since the last frame are converted again.
#pragma once
#include <cstdint>
#include <vector>

struct RawFrames {
  int width = 0, height = 0;            // the canvas
  int frameWidth = 0, frameHeight = 0;  // what is sent
  int x = 0, y = 0;                     // the canvas in it
  bool planar = false;
  std::vector<uint8_t> bytes;           // the frame as sent
  std::vector<uint32_t> last;           // the canvas as last converted
  bool primed = false;
};

// The frame is the canvas itself unless frameWidth x frameHeight is larger;
// the canvas must fit in it at (x, y).
void InitRawFrames(RawFrames* f, int width, int height, bool planar, int frameWidth, int frameHeight, int x, int y,
                   uint32_t backdrop);
// The frame for the canvas's pixels now; valid until the next call.
const std::vector<uint8_t>& RawFrame(RawFrames* f, const uint32_t* pixels);
