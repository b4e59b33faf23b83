// --scale fit: the picture enlarged to fill a frame as far as its
// proportions allow, at a fractional scale, and still sharp. It is the
// picture enlarged by whole pixels to the next zoom at or above the scale,
// then reduced to the exact size by area averaging; done in one step, as
// each output pixel's share of the (at most two by two) source pixels under
// it. An edge between two source pixels is then one output pixel of mixed
// colour at most, never a doubled or a dropped pixel, and a flat area keeps
// its exact colour.
#pragma once
#include <cstdint>
#include <vector>

#include "video_frames.h"
#include "video_plan.h"

struct FitPlan {
  int width = 0, height = 0;  // the picture, scaled
  int x = 0, y = 0;           // its corner in the frame
  double scale = 1;
  int zoom = 1;               // the next whole zoom at or above the scale
};

// The picture of width x height (at zoom 1) scaled to fill a frame of
// frameWidth x frameHeight and centred in it, and the video's picture for
// it: frames of the frame's size sent as they are. False when the picture
// is larger than the frame.
bool FitScaledPicture(int width, int height, int frameWidth, int frameHeight, FitPlan* plan, VideoPicture* picture);

// What a frame source of the fitted picture holds beyond a plain one's: the
// frames it keeps for the pipe, at the frame's size, and the scaled picture.
uint64_t FitSourceBytes(const FitPlan& plan, uint64_t frameBytes);
// PlanEncoders for parts that each have a frame source holding sourceBytes
// more, all within the same budget.
EncoderPlan PlanEncodersBeside(int cores, uint64_t frameBytes, uint32_t frames, uint64_t budgetBytes,
                               uint64_t sourceBytes);

// Scales a canvas (0x00BBGGRR) of one size to another at least as large,
// drawing again only what lies over the source pixels that changed since
// the last frame.
struct FitScaler {
  int sourceWidth = 0, sourceHeight = 0, width = 0, height = 0;
  // Per output column (and row): the source column under its left part
  // and the one under its right part, and the first one's share of 256.
  std::vector<int32_t> colA, colB, rowA, rowB;
  std::vector<uint16_t> colShare, rowShare;
  // Per run of source columns: the output columns that read it.
  std::vector<int32_t> runFirst, runEnd;
  std::vector<uint32_t> last;   // the source as last seen
  std::vector<uint8_t> dirty;   // per source row and run: changed in this frame
  std::vector<uint8_t> rowDirty;  // per source row: any of it
  std::vector<uint8_t> drawn;   // per output row and run of RawRun pixels: drawn in this frame
  bool fresh = true;
};

void InitFitScaler(FitScaler* f, int sourceWidth, int sourceHeight, int width, int height);
// Scales `pixels` (sourceWidth x sourceHeight) into `out` (width x height),
// which holds the last frame's picture: only what changed is drawn again.
void FitScale(FitScaler* f, const uint32_t* pixels, uint32_t* out);
