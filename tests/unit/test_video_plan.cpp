// The plan of refrender --video: where the picture lies in a frame of a
// given size, how frames are split into parts and what each part may cost,
// the sound moved in its samples, the command lines handed to ffmpeg and
// to CreateProcess, and the frames the source sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "video_frames.h"
#include "video_plan.h"

namespace {

// The text must be two positive numbers with one x or X between them and nothing else: a suffix, a
// blank, a sign or a zero is refused, and so is a width of 999999.
TEST(VideoPlan, SizesAreReadAsWidthByHeight) {
  const struct {
    const char* text;
    bool ok;
    int w, h;
  } cases[] = {{"1920x1080", true, 1920, 1080}, {"3840X2160", true, 3840, 2160}, {"1x1", true, 1, 1},
               {"1920", false, 0, 0},           {"x1080", false, 0, 0},          {"1920x", false, 0, 0},
               {"1920x1080p", false, 0, 0},     {"0x1080", false, 0, 0},         {"-5x10", false, 0, 0},
               {"1920 x 1080", false, 0, 0},    {"999999x10", false, 0, 0}};
  for (const auto& c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(ParseFrameSize(c.text, &w, &h), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << c.text;
  }
}

// FitPicture takes the largest whole zoom at which both sides fit, up to the limit passed in. For
// 916 x 700 in 3840 x 2160 the width allows 4 (3664) but the height only 3 (2100), so the zoom is
// 3.
TEST(VideoPlan, TheLargestZoomThatFitsIsCentredToThePixel) {
  const struct {
    int w, h, frameW, frameH, zoom;
  } cases[] = {
      {1600, 700, 1920, 1080, 1},  // four units at full HD
      {916, 700, 1920, 1080, 1},   // two units: 1832 fits across, 1400 not down
      {916, 700, 3840, 2160, 3},   // two units at 4K: 2748 x 2100
      {1600, 700, 3840, 2160, 2},  {574, 700, 3840, 2160, 3}, {574, 700, 7680, 4320, 4},  // zoom stops at 4
      {916, 700, 3843, 2161, 3},   // odd sizes: the corner falls between source pixels
      {1258, 700, 2561, 1441, 2},  {916, 700, 916, 700, 1},
  };
  for (const auto& c : cases) {
    VideoPicture p;
    ASSERT_TRUE(FitPicture(c.w, c.h, c.frameW, c.frameH, 4, &p)) << c.w << " in " << c.frameW;
    EXPECT_EQ(p.zoom, c.zoom) << c.w << " in " << c.frameW;
    EXPECT_EQ(p.frameWidth, c.frameW);
    EXPECT_EQ(p.frameHeight, c.frameH);
    // Where the enlarged, cut source puts the picture's corner: the centre.
    EXPECT_EQ(p.sourceX * p.zoom - p.cropX, (c.frameW - c.w * p.zoom) / 2) << c.frameW;
    // Padding moves the picture only by whole source pixels, which are zoom frame pixels wide; the
    // cut makes up the rest. For 916 x 700 in 3843 x 2161 the left margin is (3843 - 2748) / 2 =
    // 547, so sourceX is 183 (549 enlarged) and cropX 2. The top margin, 30, is 10 source rows and
    // needs no cut.
    EXPECT_EQ(p.sourceY * p.zoom - p.cropY, (c.frameH - c.h * p.zoom) / 2) << c.frameH;
    EXPECT_TRUE(p.cropX >= 0 && p.cropX < p.zoom && p.cropY >= 0 && p.cropY < p.zoom);
    // The picture lies inside the source, and the cut inside the enlarged source.
    EXPECT_LE(p.sourceX + c.w, p.sourceWidth);
    EXPECT_LE(p.sourceY + c.h, p.sourceHeight);
    EXPECT_LE(p.cropX + c.frameW, p.sourceWidth * p.zoom);
    EXPECT_LE(p.cropY + c.frameH, p.sourceHeight * p.zoom);
    // With the width check above this fixes the source's width: cropX 2 and 3843 columns need
    // 3845, which 1282 source columns cover (3846) and 1281 do not (3843).
    EXPECT_GT(p.cropX + c.frameW, (p.sourceWidth - 1) * p.zoom) << "no spare source column";
  }
  VideoPicture p;
  EXPECT_FALSE(FitPicture(1600, 700, 1280, 720, 4, &p)) << "too narrow for zoom 1";
  EXPECT_FALSE(FitPicture(916, 700, 1920, 699, 4, &p)) << "too low for zoom 1";
}

TEST(VideoPlan, AnEvenlyPlacedSourceIsNotCutAndAPlainZoomIsNotPadded) {
  VideoPicture p;
  ASSERT_TRUE(FitPicture(916, 700, 3840, 2160, 4, &p));
  // The margins 546 and 30 are multiples of the zoom of 3, so they become 182 and 10 source
  // pixels, and 1280 x 720 enlarges to exactly the frame.
  EXPECT_EQ(PadArgument(p), "1280x720+182+10");
  int w, h, x, y;
  ASSERT_TRUE(ParsePadArgument(PadArgument(p), &w, &h, &x, &y));
  EXPECT_EQ(std::vector<int>({w, h, x, y}), std::vector<int>({1280, 720, 182, 10}));
  const std::vector<std::string> a = PartArguments(p, VideoCoding(), "part0.mp4");
  const auto vf = std::find(a.begin(), a.end(), "-vf");
  ASSERT_NE(vf, a.end());
  EXPECT_EQ(vf[1], "scale=iw*3:ih*3:flags=neighbor");

  const VideoPicture plain = ZoomedPicture(1600, 700, 1);
  EXPECT_FALSE(plain.padded);
  const std::vector<std::string> b = PartArguments(plain, VideoCoding(), "part0.mp4");
  EXPECT_EQ(std::find(b.begin(), b.end(), "-vf"), b.end()) << "nothing to do at zoom 1";
  EXPECT_NE(std::find(b.begin(), b.end(), "1600x700"), b.end());

  ASSERT_TRUE(FitPicture(916, 700, 3843, 2161, 4, &p));
  const std::vector<std::string> c = PartArguments(p, VideoCoding(), "part0.mp4");
  EXPECT_EQ(std::find(c.begin(), c.end(), "-vf")[1],
            "scale=iw*3:ih*3:flags=neighbor,crop=3843:2161:" + std::to_string(p.cropX) + ":" + std::to_string(p.cropY));
  // In turn: an offset missing, a negative offset, no width, a number too many, a zero width.
  for (const char* bad : {"1280x720+1", "1280x720-1+2", "x720+1+2", "1280x720+1+2+3", "0x720+0+0"})
    EXPECT_FALSE(ParsePadArgument(bad, &w, &h, &x, &y)) << bad;
}

TEST(VideoPlan, LosslessPartsAreGbrPlanesAndCompatIsRgbTo420) {
  VideoCoding lossless;
  lossless.threads = 3;
  lossless.rate = "125/2";
  const std::vector<std::string> a = PartArguments(ZoomedPicture(916, 700, 2), lossless, "p.mp4");
  auto after = [](const std::vector<std::string>& v, const char* key) {
    const auto i = std::find(v.begin(), v.end(), key);
    return i == v.end() || i + 1 == v.end() ? std::string() : i[1];
  };
  // The input is named yuv444p so that the three planes pass without conversion, though they hold
  // G, B and R; the colour space rgb tells a player what they are.
  EXPECT_EQ(after(a, "-pixel_format"), "yuv444p");
  EXPECT_EQ(after(a, "-framerate"), "125/2");
  EXPECT_EQ(after(a, "-qp"), "0");
  EXPECT_EQ(after(a, "-colorspace"), "rgb");
  EXPECT_EQ(after(a, "-x264-params").rfind("threads=3:", 0), 0u);
  EXPECT_EQ(after(a, "-progress"), "pipe:1");
  EXPECT_EQ(a.back(), "p.mp4");
  VideoCoding compat;
  compat.compat = true;
  const std::vector<std::string> b = PartArguments(ZoomedPicture(916, 700, 2), compat, "p.mp4");
  EXPECT_EQ(after(b, "-pixel_format"), "rgb24");
  EXPECT_EQ(after(b, "-pix_fmt"), "yuv420p");
  // format=rgb24 keeps the picture RGB through the enlargement, so that colour is reduced to 4:2:0
  // only afterwards.
  EXPECT_EQ(after(b, "-vf"), "scale=iw*2:ih*2:flags=neighbor,format=rgb24");
  EXPECT_TRUE(SourceIsPlanar(lossless));
  EXPECT_FALSE(SourceIsPlanar(compat));
  // x264 takes its own count of threads unless the plan limits it.
  EXPECT_EQ(std::find(b.begin(), b.end(), "-threads"), b.end());
  compat.threads = 8;
  EXPECT_EQ(after(PartArguments(ZoomedPicture(916, 700, 2), compat, "p.mp4"), "-threads"), "8");
}

// In yuv420p a block of 2 x 2 pixels shares one colour. At an even zoom with an even corner a
// drawn pixel fills whole blocks; at zoom 3 the first one covers columns 0 to 2, and its last
// column shares a block with the next pixel. The same happens at zoom 2 when the corner is at
// column 45.
TEST(VideoPlan, CompatWarnsWhereDrawnPixelsStraddleTheColourGrid) {
  VideoPicture sized;
  ASSERT_TRUE(FitPicture(916, 700, 1920, 1440, 4, &sized));  // zoom 2 at (44, 20)
  VideoPicture offEven;
  ASSERT_TRUE(FitPicture(916, 700, 1922, 1404, 4, &offEven));  // zoom 2 at (45, 2)
  VideoPicture uhd;
  ASSERT_TRUE(FitPicture(916, 700, 3840, 2160, 4, &uhd));  // zoom 3
  const struct {
    const char* what;
    VideoPicture picture;
    const char* says;  // nullptr: no warning
  } cases[] = {
      {"--zoom 2", ZoomedPicture(916, 700, 2), nullptr},
      {"--zoom 4", ZoomedPicture(1600, 700, 4), nullptr},
      {"--size at zoom 2, even margins", sized, nullptr},
      {"--zoom 1", ZoomedPicture(916, 700, 1), "--compat at zoom 1: "},
      {"--zoom 3", ZoomedPicture(916, 700, 3), "--compat at zoom 3: "},
      {"--size 3840x2160", uhd, "--compat at zoom 3: "},
      {"--size at zoom 2, an odd margin", offEven, "--compat with the picture at (45, 2) in the frame: "},
  };
  for (const auto& c : cases) {
    const std::string w = CompatWarning(c.picture);
    if (!c.says) {
      EXPECT_EQ(w, "") << c.what;
      continue;
    }
    EXPECT_EQ(w.rfind(c.says, 0), 0u) << c.what << ": " << w;
    EXPECT_NE(w.find("2 x 2 pixels"), std::string::npos) << w;
  }
}

// A part needs at least 64 frames here, so fewer parts come back than asked for if they would be
// shorter: 200 frames in 4 parts would be 50 each, so there are 3. A range below 64 frames stays
// one part.
TEST(VideoPlan, PartsCoverTheRangeInOrderAndAreNeverTooShort) {
  const struct {
    uint32_t first, count;
    int parts;
    size_t expected;
  } cases[] = {{0, 3750, 4, 4}, {100, 1001, 3, 3}, {7, 200, 4, 3}, {0, 63, 4, 1}, {5, 1, 2, 1}};
  for (const auto& c : cases) {
    const std::vector<VideoPart> parts = SplitFrames(c.first, c.count, c.parts, 64);
    ASSERT_EQ(parts.size(), c.expected) << c.count;
    uint32_t at = c.first;
    for (const VideoPart& p : parts) {
      EXPECT_EQ(p.first, at);
      if (parts.size() > 1) EXPECT_GE(p.count, 64u);
      at += p.count;
    }
    EXPECT_EQ(at, c.first + c.count);
  }
  // Bounds half a frame early: the frame is on the later side of its bound.
  EXPECT_DOUBLE_EQ(FrameBound(0, 32), 0);
  // With 32 ms a frame, frame 10 begins at 320 ms, and half a frame earlier is 304 ms. Frame 0
  // stays at 0 instead of going negative.
  EXPECT_DOUBLE_EQ(FrameBound(10, 32), 0.304);
  EXPECT_DOUBLE_EQ(FrameBound(10, 16), 0.152);
}

TEST(VideoPlan, EncodersFitTheCoresAndTheMemory) {
  const uint64_t zoom3 = 4800ull * 2100 * 3, zoom1 = 1600ull * 700 * 3, budget = 850ull << 20;
  const struct {
    int cores;
    uint64_t frame;
    uint32_t frames;
    int parts;
  } cases[] = {{4, zoom3, 3750, 2}, {4, zoom1, 3750, 4}, {2, zoom1, 3750, 2},
               {1, zoom3, 3750, 1}, {4, zoom1, 150, 2},  {16, zoom1, 3750, 4}};
  // Three things hold the parts down: memory (zoom 3 on 4 cores gives 2), cores (2 or 1), and
  // length (150 frames give 2). On 16 cores the count stays at 4, so each part needs 4 threads or
  // more.
  for (const auto& c : cases) {
    const EncoderPlan p = PlanEncoders(c.cores, c.frame, c.frames, budget);
    EXPECT_EQ(p.parts, c.parts) << c.cores << " cores, " << c.frame << " bytes";
    EXPECT_LE(uint64_t(p.parts) * EncoderBytes(c.frame, p.threads), budget);
    EXPECT_GE(p.parts * p.threads, c.cores) << "every core has work";
  }
  // A frame so large that one encoder with one thread passes the budget
  // still gets one part with one thread.
  const EncoderPlan huge = PlanEncoders(4, 1ull << 30, 3750, budget);
  EXPECT_EQ(huge.parts, 1);
  EXPECT_EQ(huge.threads, 1);
}

TEST(VideoPlan, CompatEncodersOfA32BitFfmpegFitItsAddressSpace) {
  // x264's own count, as a 32-bit ffmpeg of 2018 wrote it in its videos on
  // 15 cores: threads=22 at 1080 and 2160 rows, threads=11 at 360.
  EXPECT_EQ(X264Threads(15, 2160), 22);
  // One and a half threads a core, rounded down: 15 cores give 22, 4 give 6, 1 gives 1. With 360
  // rows the height is the tighter limit.
  EXPECT_EQ(X264Threads(15, 1080), 22);
  EXPECT_EQ(X264Threads(15, 360), 11);
  EXPECT_EQ(X264Threads(1, 2160), 1);
  EXPECT_EQ(X264Threads(4, 2160), 6);

  const uint64_t uhd = 3840ull * 2160 * 3, zoom4 = 3664ull * 2800 * 3, hd = 1920ull * 1080 * 3;
  const uint64_t space4 = 2200ull << 20, space2 = 1100ull << 20, GB = 1ull << 30;
  const struct {
    const char* what;
    int cores, height;
    uint64_t frame;
    uint32_t frames;
    // The space is what one encoder may use, 0 for no limit; the total bounds the parts together.
    uint64_t space, total;
    int parts, threads;  // threads 0: x264's own
  } cases[] = {
      {"a 64-bit ffmpeg: no limit", 15, 2160, uhd, 3750, 0, 11 * GB, 1, 0},
      {"1080p fits with x264's own count", 15, 1080, hd, 3750, space4, 11 * GB, 1, 0},
      {"4K on 4 cores fits", 4, 2160, uhd, 3750, space4, 11 * GB, 1, 0},
      {"4K on 15 cores: three parts", 15, 2160, uhd, 3750, space4, 11 * GB, 3, 8},
      {"4K, a short video: two parts", 15, 2160, uhd, 160, space4, 11 * GB, 2, 8},
      {"4K, too short for parts", 15, 2160, uhd, 100, space4, 11 * GB, 1, 8},
      {"4K, little memory: one part", 15, 2160, uhd, 3750, space4, 4 * GB, 1, 8},
      {"zoom 4 on 15 cores", 15, 2800, zoom4, 3750, space4, 11 * GB, 4, 3},
      {"4K in 2 GB: one thread each, and the advice if that fails", 15, 2160, uhd, 3750, space2, 11 * GB, 4, 1},
      {"in 2 GB, a short video", 15, 2160, uhd, 100, space2, 11 * GB, 1, 1},
  };
  for (const auto& c : cases) {
    // Threads come first, as many as fit the space, then enough parts to reach x264's own count:
    // at 4K on 15 cores 8 threads fit, and 22 / 8 rounded up is 3 parts. Zoom 4 fits only 3
    // threads and would need 8 parts, but stops at 4. A short video or little memory lowers the
    // parts further.
    const EncoderPlan p = PlanCompatEncoders(c.cores, c.height, c.frame, c.frames, c.space, c.total);
    EXPECT_EQ(std::make_pair(p.parts, p.threads), std::make_pair(c.parts, c.threads)) << c.what;
    // Left out are 0, where x264 chooses, and 1, which is used even if it does not fit, as there
    // is nothing lower to try.
    if (c.space && p.threads > 1) {
      EXPECT_LE(CompatEncoderBytes(c.frame, p.threads), c.space) << c.what;
      EXPECT_GT(CompatEncoderBytes(c.frame, p.threads + 1), c.space) << c.what << ": as many threads as fit";
    }
    if (p.parts > 1) EXPECT_LE(p.parts * CompatEncoderBytes(c.frame, p.threads), c.total) << c.what;
    EXPECT_LE(p.parts * std::max(p.threads, 1), X264Threads(c.cores, c.height) + p.parts) << c.what;
  }
  // Under Wine, at 4K 16 threads ran out of the 4 GB and at 3664 x 2800
  // 12 did: the plan keeps clear of both.
  EXPECT_GT(CompatEncoderBytes(uhd, 16), space4);
  EXPECT_GT(CompatEncoderBytes(zoom4, 12), space4);

  // Made again after running out: half the threads, down to one.
  const struct {
    int threads, cores, height, fewer;
  } retries[] = {{0, 15, 2160, 11}, {8, 15, 2160, 4}, {3, 15, 2160, 1}, {1, 15, 2160, 0}, {0, 1, 2160, 0}};
  // A count of 0 is first turned into x264's own, so 22 becomes 11; 3 halves to 1, and a result of
  // 0 means there is nothing fewer to try.
  for (const auto& r : retries) EXPECT_EQ(FewerThreads(r.threads, r.cores, r.height), r.fewer) << r.threads;
}

TEST(VideoPlan, TheSoundIsMovedInWholeSamplesAndEndsWithTheVideo) {
  // Seconds times rate, rounded to whole samples: 0.0000104 s at 48000 is 0.4992, which gives 0. A
  // negative shift stays negative.
  EXPECT_EQ(SamplesFor(1.25, 48000), 60000);
  EXPECT_EQ(SamplesFor(-0.7, 44100), -30870);
  EXPECT_EQ(SamplesFor(0.0000104, 48000), 0);
  EXPECT_EQ(VideoSamples(3750, 16, 48000), 2880000);
  EXPECT_EQ(VideoSamples(200, 32, 44100), 282240);

  VideoSound s;
  s.length = 1000;
  s.channels = 2;
  // A positive shift delays: one value per channel, with S for samples. apad then lengthens a
  // short sound to 1000 samples and atrim cuts a long one, so both end with the video.
  s.shift = 480;
  EXPECT_EQ(SoundFilter(s), "asetpts=N/SR/TB,adelay=delays=480S|480S,asetpts=N/SR/TB,apad=whole_len=1000,"
                            "atrim=end_sample=1000");
  // A negative shift drops samples from the start. atrim leaves the old times on the rest, so the
  // second asetpts has to count from 0 again.
  s.shift = -441;
  s.channels = 1;
  EXPECT_EQ(SoundFilter(s), "asetpts=N/SR/TB,atrim=start_sample=441,asetpts=N/SR/TB,apad=whole_len=1000,"
                            "atrim=end_sample=1000");
  s.shift = 0;
  EXPECT_EQ(SoundFilter(s), "asetpts=N/SR/TB,apad=whole_len=1000,atrim=end_sample=1000");

  EXPECT_STREQ(SoundCodec(false, "show.mp4"), "alac");
  EXPECT_STREQ(SoundCodec(false, "show.MKV"), "flac");
  EXPECT_STREQ(SoundCodec(true, "show.mkv"), "aac");
  s.file = "capture.wav";
  s.codec = "aac";
  const std::vector<std::string> a = JoinArguments("parts.txt", &s, "out.mp4");
  const std::string line = [&a] {
    std::string t;
    for (const std::string& x : a) t += x + " ";
    return t;
  }();
  // The parts are input 0 and the sound input 1; the maps depend on that order. The video is
  // copied, not encoded again.
  EXPECT_NE(line.find("-i parts.txt -i capture.wav -map 0:v -c:v copy"), std::string::npos) << line;
  EXPECT_NE(line.find("-map 1:a:0 -c:a aac -b:a 256k"), std::string::npos) << line;
  EXPECT_NE(line.find("-movflags +faststart -y out.mp4"), std::string::npos) << line;
  const std::vector<std::string> b = JoinArguments("parts.txt", nullptr, "out.mkv");
  EXPECT_EQ(std::find(b.begin(), b.end(), "-movflags"), b.end());
  EXPECT_EQ(std::find(b.begin(), b.end(), "-map")[1], "0:v");
  EXPECT_EQ(std::count(b.begin(), b.end(), "-i"), 1);
  // A quote cannot be escaped inside single quotes, so the list closes them, writes \' and opens
  // them again.
  EXPECT_EQ(PartList({"part0.mp4", "it's.mp4"}), "file 'part0.mp4'\nfile 'it'\\''s.mp4'\n");
}

std::vector<uint8_t> Wav(uint16_t formatLength, uint16_t channels, uint32_t rate, bool listFirst) {
  // The RIFF size is 0xFFFFFFFF and the data chunk at the end says 0, so the reader must get by
  // without true lengths.
  std::vector<uint8_t> w = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'};
  auto put = [&w](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) w.push_back(uint8_t(v >> (8 * i)));
  };
  if (listFirst) {
    w.insert(w.end(), {'L', 'I', 'S', 'T'});
    // The length says 3 though 4 bytes follow: a reader that skipped only 3 would look for the fmt
    // chunk one byte early.
    put(3, 4);
    w.insert(w.end(), {'a', 'b', 'c', 0});  // odd: padded to even
  }
  w.insert(w.end(), {'f', 'm', 't', ' '});
  put(formatLength, 4);
  // 0xFFFE is the tag of the extensible format, which goes with the 40-byte chunk; 1 is plain PCM.
  put(formatLength == 40 ? 0xFFFE : 1, 2);
  put(channels, 2);
  put(rate, 4);
  put(rate * channels * 2, 4);
  put(channels * 2, 2);
  put(16, 2);
  for (int i = 16; i < formatLength; ++i) w.push_back(0);
  w.insert(w.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
  return w;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t n) {
  v.resize(n);
  return v;
}

TEST(VideoPlan, TheSoundsRateAndChannelsComeFromItsWavHeader) {
  const struct {
    std::vector<uint8_t> bytes;
    bool ok;
    int rate, channels;
  } cases[] = {{Wav(16, 2, 48000, false), true, 48000, 2},
               {Wav(40, 6, 44100, false), true, 44100, 6},
               {Wav(16, 1, 22050, true), true, 22050, 1},
               {Wav(16, 0, 48000, false), false, 0, 0},
               {Cut(Wav(16, 2, 48000, false), 30), false, 0, 0},
               {{'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd', '.', '.', '.'}, false, 0, 0}};
  for (const auto& c : cases) {
    int rate = 0, channels = 0;
    EXPECT_EQ(ParseWavHeader(c.bytes.data(), c.bytes.size(), &rate, &channels), c.ok) << c.bytes.size();
    if (c.ok) EXPECT_EQ(std::make_pair(rate, channels), std::make_pair(c.rate, c.channels));
  }
}

// The C runtime's splitting of a command line (argument 1 on), to check
// that the quoting gives every argument back as it was.
std::vector<std::string> SplitLikeTheRuntime(const std::string& line) {
  // The program's name has no backslash rules: it runs to the closing quote, or to the first space
  // if unquoted.
  size_t i = line[0] == '"' ? line.find('"', 1) + 1 : line.find(' ');  // the program's name
  std::vector<std::string> out;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return out;
    std::string arg;
    bool quoted = false;
    for (;;) {
      // Backslashes are special only before a quote. An even run gives half of them and the quote
      // opens or closes; an odd run gives half, rounded down, and a literal quote, so three and a
      // quote become one backslash and a quote.
      size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') ++slashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2) arg += '"';
        else quoted = !quoted;
        ++i;
        continue;
      }
      arg.append(slashes, '\\');
      // A space or tab ends the argument only outside quotes. An empty pair of quotes gets here
      // with nothing collected and is still pushed as an argument.
      if (i >= line.size() || (!quoted && (line[i] == ' ' || line[i] == '\t'))) break;
      arg += line[i++];
    }
    out.push_back(arg);
  }
}

TEST(VideoPlan, CommandLinesForCreateProcessSplitBackIntoTheSameArguments) {
  const std::vector<std::string> args = {"--replay",
                                         "C:\\My Recordings\\show.zrec",
                                         "",
                                         "plain",
                                         "say \"hi\"",
                                         "trailing\\",
                                         "C:\\with space\\",
                                         "\\\\server\\share",
                                         "a\\\\\"b",
                                         "scale=iw*3:ih*3:flags=neighbor,crop=3843:2161:1:0",
                                         "tab\there"};
  // An argument with a space and a trailing backslash is the delicate one: inside quotes the
  // backslash must be doubled, or it would escape the closing quote. The empty argument needs a
  // pair of quotes to survive at all.
  const std::string line = WindowsCommandLine("C:\\Program Files\\ffmpeg\\bin\\ffmpeg.exe", args);
  EXPECT_EQ(line.rfind("\"C:\\Program Files\\ffmpeg\\bin\\ffmpeg.exe\" --replay ", 0), 0u) << line;
  EXPECT_EQ(SplitLikeTheRuntime(line), args) << line;
}

TEST(VideoFrames, PlanesAndPackedRgbComeFromTheCanvasOnTheBackdrop) {
  const uint32_t canvas[2 * 2] = {0x00030201, 0x00060504, 0x00090807, 0x000C0B0A};  // 0x00BBGGRR
  RawFrames packed;
  // Frame sizes of 0 mean no padding: the canvas is the frame.
  InitRawFrames(&packed, 2, 2, false, 0, 0, 0, 0, 0x303030);
  EXPECT_EQ(RawFrame(&packed, canvas), std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  RawFrames planes;
  InitRawFrames(&planes, 2, 2, true, 0, 0, 0, 0, 0x303030);
  EXPECT_EQ(RawFrame(&planes, canvas), std::vector<uint8_t>({2, 5, 8, 11, 3, 6, 9, 12, 1, 4, 7, 10}));

  // On a 3 x 3 frame at (1, 0): the left column and the bottom row are the
  // backdrop, each plane with its own part of the colour.
  RawFrames padded;
  // The backdrop is packed like the canvas, so 0x332211 means R 0x11, G 0x22, B 0x33.
  InitRawFrames(&padded, 2, 2, true, 3, 3, 1, 0, 0x332211);
  const std::vector<uint8_t> g = {0x22, 2, 5, 0x22, 8, 11, 0x22, 0x22, 0x22};
  const std::vector<uint8_t> b = {0x33, 3, 6, 0x33, 9, 12, 0x33, 0x33, 0x33};
  const std::vector<uint8_t> r = {0x11, 1, 4, 0x11, 7, 10, 0x11, 0x11, 0x11};
  std::vector<uint8_t> expected = g;
  expected.insert(expected.end(), b.begin(), b.end());
  expected.insert(expected.end(), r.begin(), r.end());
  EXPECT_EQ(RawFrame(&padded, canvas), expected);
}

TEST(VideoFrames, OnlyChangedRowsAreConvertedAndEveryFrameIsWhole) {
  // Frames of a canvas that changes a pixel at a time equal a conversion
  // from scratch every time, with frames kept in turn for a pipe too. Rows
  // of 150 pixels: three runs, the last a short one.
  constexpr int W = 150, H = 5;
  std::vector<uint32_t> canvas(W * H);
  for (int i = 0; i < W * H; ++i) canvas[size_t(i)] = uint32_t(i * 0x010203);
  RawFrames kept, ring;
  InitRawFrames(&kept, W, H, true, 155, 8, 2, 3, 0x303030);
  InitRawFrames(&ring, W, H, true, 155, 8, 2, 3, 0x303030);
  // Three buffers used in turn: one that comes round again last held the canvas of three steps
  // ago, so it needs the rows changed in the steps between as well as the newest.
  ring.ring.resize(3, ring.ring[0]);  // as HandOverFrames keeps them
  ring.converted.resize(3, 0);
  for (int step = 0; step < 40; ++step) {
    // 137 and 750 share no factor, so the 40 steps hit 40 different pixels spread over the five
    // rows; the mask is never 0, so the pixel does change.
    canvas[size_t((step * 137) % (W * H))] ^= 0x00FFFFFFu >> (step % 3);
    RawFrames fresh;
    InitRawFrames(&fresh, W, H, true, 155, 8, 2, 3, 0x303030);
    const std::vector<uint8_t>& expected = RawFrame(&fresh, canvas.data());
    ASSERT_EQ(RawFrame(&kept, canvas.data()), expected) << "step " << step;
    ASSERT_EQ(RawFrame(&ring, canvas.data()), expected) << "step " << step << ", in turn";
  }
}

}  // namespace
