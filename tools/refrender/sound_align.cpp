#include "sound_align.h"

#include <algorithm>
#include <cmath>

LineFit FitLine(const std::vector<double>& x, const std::vector<double>& y, double fallbackSlope) {
  LineFit f;
  f.points = std::min(x.size(), y.size());
  f.slope = fallbackSlope;
  if (f.points == 0) return f;
  // About the means, so an hour of samples or microseconds loses nothing
  // to the squares.
  double mx = 0, my = 0;
  for (size_t i = 0; i < f.points; ++i) mx += x[i], my += y[i];
  mx /= double(f.points), my /= double(f.points);
  double sxx = 0, sxy = 0;
  for (size_t i = 0; i < f.points; ++i) sxx += (x[i] - mx) * (x[i] - mx), sxy += (x[i] - mx) * (y[i] - my);
  f.x0 = mx, f.y0 = my;
  if (sxx > 0) f.slope = sxy / sxx, f.measured = true;
  return f;
}

namespace {

double MedianOf(std::vector<double>* v) {
  const size_t mid = v->size() / 2;
  std::nth_element(v->begin(), v->begin() + ptrdiff_t(mid), v->end());
  const double upper = (*v)[mid];
  if (v->size() % 2) return upper;
  return (*std::max_element(v->begin(), v->begin() + ptrdiff_t(mid)) + upper) / 2;
}

}  // namespace

LineFit RobustFitLine(const std::vector<double>& x, const std::vector<double>& y, double fallbackSlope) {
  const size_t n = std::min(x.size(), y.size());
  if (n < 3) return FitLine(x, y, fallbackSlope);
  // At most this many points take part in the slope (n^2 work), evenly
  // spread: an hour of one pair a second is all of them.
  constexpr size_t MostPoints = 4000;
  const size_t step = (n + MostPoints - 1) / MostPoints;
  std::vector<size_t> use;
  for (size_t i = 0; i < n; i += step) use.push_back(i);
  // The repeated median: each point's median slope to the others, then the
  // median of those. Half the points may be off and the line still holds.
  std::vector<double> each, slopes;
  each.reserve(use.size());
  for (size_t i : use) {
    slopes.clear();
    for (size_t j : use)
      if (x[j] != x[i]) slopes.push_back((y[j] - y[i]) / (x[j] - x[i]));
    if (!slopes.empty()) each.push_back(MedianOf(&slopes));
  }
  LineFit f;
  f.points = n;
  if (each.empty()) return FitLine(x, y, fallbackSlope);
  f.slope = MedianOf(&each);
  f.measured = true;
  // Through the median of what is left of every point.
  f.x0 = x[0];
  std::vector<double> rest(n);
  for (size_t i = 0; i < n; ++i) rest[i] = y[i] - f.slope * (x[i] - f.x0);
  f.y0 = MedianOf(&rest);
  return f;
}

std::vector<int64_t> UnwrapClocks(const std::vector<uint32_t>& clocks, uint32_t startClock) {
  std::vector<int64_t> out;
  out.reserve(clocks.size());
  for (size_t i = 0; i < clocks.size(); ++i)
    out.push_back(i == 0 ? int64_t(int32_t(clocks[0] - startClock)) : out.back() + int32_t(clocks[i] - clocks[i - 1]));
  return out;
}

FrameClock FitFrameClock(const std::vector<uint32_t>& frames, const std::vector<int64_t>& clocksMs, uint32_t periodMs) {
  std::vector<double> x(frames.begin(), frames.end()), y;
  y.reserve(clocksMs.size());
  // The clock reads the whole milliseconds gone by: the tick came, on
  // average, half a millisecond after the value it read began.
  for (int64_t ms : clocksMs) y.push_back(double(ms) * 1000.0 + 500.0);
  FrameClock c;
  c.line = FitLine(x, y, double(periodMs) * 1000.0);
  return c;
}

bool CapturedSound::Placed() const {
  for (const SoundSegment& s : segments)
    if (s.placed && s.end > s.first) return true;
  return false;
}

const char* SoundStopText(uint8_t reason) {
  switch (reason) {
    case SoundStoppedNoDevice: return "no_device";
    case SoundStoppedDeviceLost: return "device_lost";
    case SoundStoppedWriteFailed: return "write_failed";
    case SoundStoppedUnsupported: return "unsupported";
    case SoundStoppedFormat: return "format_changed";
    default: return "unknown";
  }
}

CapturedSound BuildCapturedSound(const std::vector<SoundEntry>& entries, uint64_t fileFrames, uint32_t rate,
                                 uint16_t channels) {
  CapturedSound t;
  t.rate = rate;
  t.channels = channels;
  t.fileFrames = fileFrames;
  const size_t none = size_t(-1);
  size_t open = none;
  for (const SoundEntry& e : entries) {
    switch (e.Kind) {
      case SoundStart:
        if (open != none) t.segments[open].end = e.Sample;
        t.segments.push_back(SoundSegment());
        open = t.segments.size() - 1;
        t.segments[open].first = e.Sample;
        t.segments[open].end = UINT64_MAX;
        t.stopped = false;  // it went on
        break;
      case SoundSync:
        if (open != none) {
          t.segments[open].syncSamples.push_back(double(e.Sample));
          t.segments[open].syncUs.push_back(double(e.TimeUs));
        }
        break;
      case SoundGap:
        ++t.gaps;
        t.gapSeconds += rate ? double(e.Length) / rate : 0;
        break;
      case SoundStop:
        if (open != none) t.segments[open].end = e.Sample;
        open = none;
        t.stopped = true;
        t.stopReason = e.Reason;
        break;
      default: break;
    }
  }
  double weighted = 0, weight = 0;
  const SoundSegment* previous = nullptr;
  for (SoundSegment& s : t.segments) {
    s.end = std::min(s.end, fileFrames);
    if (s.first > s.end) s.first = s.end;
    s.fit = RobustFitLine(s.syncSamples, s.syncUs, rate ? 1e6 / rate : 0);
    s.placed = s.fit.points > 0 && s.fit.slope > 0 && rate > 0;
    s.measured = s.placed && s.fit.measured;
    if (s.measured) {
      s.driftPpm = (1e6 / s.fit.slope / rate - 1) * 1e6;
      weighted += s.driftPpm * double(s.end - s.first);
      weight += double(s.end - s.first);
    }
    // Time between one device's last sample and the next one's first that
    // the file holds no silence for (that silence is a gap entry's).
    if (s.placed && s.end > s.first) {
      if (previous) {
        const double hole = s.fit.At(double(s.first)) - previous->fit.At(double(previous->end)) -
                            double(s.first - previous->end) * 1e6 / rate;
        if (hole > 1000) ++t.gaps, t.gapSeconds += hole / 1e6;
      }
      previous = &s;
    }
  }
  if (weight > 0) t.measured = true, t.driftPpm = weighted / weight;
  return t;
}

std::vector<AlignPiece> PlanAlignment(const CapturedSound& t, const FrameClock& frames, uint32_t firstFrame,
                                      uint32_t periodMs, int64_t outFrames) {
  std::vector<AlignPiece> pieces;
  if (t.rate == 0 || periodMs == 0) return pieces;
  // Output sample j is at frame firstFrame + j * q, on screen at the frame
  // clock's line; the segment's line gives the sample captured then.
  const double q = 1000.0 / (double(periodMs) * t.rate);
  const LineFit& m = frames.line;
  const double usAtFirst = m.y0 + m.slope * (double(firstFrame) - m.x0);
  for (const SoundSegment& s : t.segments) {
    if (!s.placed || s.end <= s.first) continue;
    AlignPiece p;
    p.alpha = s.fit.x0 + (usAtFirst - s.fit.y0) / s.fit.slope;
    p.beta = m.slope * q / s.fit.slope;
    // Neither clock is more than a few percent off: lines this far apart
    // are no capture's, and would read far more of the file than they lay.
    if (!(p.beta > 0.5 && p.beta < 2)) continue;
    p.srcFirst = s.first;
    p.srcEnd = s.end;
    const double from = std::ceil((double(s.first) - p.alpha) / p.beta);
    const double to = std::ceil((double(s.end) - p.alpha) / p.beta);
    p.outFirst = int64_t(std::max(0.0, std::min(from, double(outFrames))));
    p.outEnd = int64_t(std::max(0.0, std::min(to, double(outFrames))));
    if (p.outEnd > p.outFirst) pieces.push_back(p);
  }
  std::sort(pieces.begin(), pieces.end(),
            [](const AlignPiece& a, const AlignPiece& b) { return a.outFirst < b.outFirst; });
  // Where two devices' sound would overlap, the later one's goes on.
  std::vector<AlignPiece> out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    AlignPiece p = pieces[i];
    if (i + 1 < pieces.size()) p.outEnd = std::min(p.outEnd, pieces[i + 1].outFirst);
    if (p.outEnd > p.outFirst) out.push_back(p);
  }
  return out;
}

namespace {

constexpr size_t BlockFrames = 4096;

// Catmull-Rom through four samples, t in [0, 1) between the middle two.
inline float Cubic(float p0, float p1, float p2, float p3, float t) {
  return p1 + 0.5f * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
}

}  // namespace

AlignResult RenderAligned(const std::vector<AlignPiece>& pieces, int64_t outFrames, uint16_t channels,
                          const AlignRun& run) {
  std::vector<float> out(BlockFrames * channels), source;
  size_t next = 0;  // the first piece not wholly before the block
  for (int64_t b0 = 0; b0 < outFrames; b0 += int64_t(BlockFrames)) {
    if (run.stop && run.stop()) return AlignStopped;
    const int64_t b1 = std::min<int64_t>(outFrames, b0 + int64_t(BlockFrames));
    std::fill(out.begin(), out.end(), 0.0f);
    while (next < pieces.size() && pieces[next].outEnd <= b0) ++next;
    for (size_t k = next; k < pieces.size() && pieces[k].outFirst < b1; ++k) {
      const AlignPiece& p = pieces[k];
      const int64_t ja = std::max(b0, p.outFirst), jb = std::min(b1, p.outEnd);
      if (jb <= ja) continue;
      // The source frames this stretch reads, within the segment.
      const int64_t last = int64_t(p.srcEnd) - 1, first = int64_t(p.srcFirst);
      const int64_t lo = std::min(last, std::max(first, int64_t(std::floor(p.SourceAt(ja))) - 1));
      const int64_t hi = std::max(lo, std::min(last, int64_t(std::floor(p.SourceAt(jb - 1))) + 2));
      const size_t count = size_t(hi - lo + 1);
      source.resize(count * channels);
      if (!run.read(run.readContext, uint64_t(lo), count, source.data())) return AlignReadFailed;
      for (int64_t j = ja; j < jb; ++j) {
        const double s = p.SourceAt(j);
        const double whole = std::floor(s);
        const float t = float(s - whole);
        int64_t at[4];
        for (int d = 0; d < 4; ++d) at[d] = std::min(hi, std::max(lo, int64_t(whole) - 1 + d)) - lo;
        float* o = &out[size_t(j - b0) * channels];
        for (uint16_t c = 0; c < channels; ++c)
          o[c] = Cubic(source[size_t(at[0]) * channels + c], source[size_t(at[1]) * channels + c],
                       source[size_t(at[2]) * channels + c], source[size_t(at[3]) * channels + c], t);
      }
    }
    if (!run.write(run.writeContext, out.data(), size_t(b1 - b0))) return AlignWriteFailed;
  }
  return AlignDone;
}
