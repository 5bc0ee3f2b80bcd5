#include "lottie/FrameView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarnwick::lottie {

namespace {

// Fusion's value between two keys: each number moved linearly.
void Blend(const std::vector<NormalisedPoint>& from, const std::vector<NormalisedPoint>& to,
           double t, std::vector<NormalisedPoint>& into) {
  into.resize(std::min(from.size(), to.size()));
  const auto mix = [t](double a, double b) { return a + (b - a) * t; };
  for (std::size_t n = 0; n < into.size(); ++n) {
    into[n] = {mix(from[n].X, to[n].X),   mix(from[n].Y, to[n].Y),   mix(from[n].LX, to[n].LX),
               mix(from[n].LY, to[n].LY), mix(from[n].RX, to[n].RX), mix(from[n].RY, to[n].RY)};
  }
}

// Fusion's outline of one tool at a frame, from the keys written on their
// frames: the key written, or the blend of the two around the frame.
class FusionOutline {
 public:
  FusionOutline(const Conversion& conversion, std::size_t tool)
      : conversion_(conversion), tool_(tool), frames_(conversion.report().tools[tool].frames) {}

  const std::vector<NormalisedPoint>& At(double frame) {
    const auto after = std::upper_bound(frames_.begin(), frames_.end(), frame,
                                        [](double f, int32_t key) { return f < key; });
    const auto k = static_cast<std::size_t>(after - frames_.begin());
    if (k == 0) return Key(0);
    if (k == frames_.size()) return Key(frames_.size() - 1);
    if (static_cast<double>(frames_[k - 1]) == frame) return Key(k - 1);
    const std::vector<NormalisedPoint>& from = Key(k - 1, k);
    const std::vector<NormalisedPoint>& to = Key(k, k - 1);
    const double t = (frame - frames_[k - 1]) / static_cast<double>(frames_[k] - frames_[k - 1]);
    Blend(from, to, t, blend_);
    return blend_;
  }

 private:
  // Key `entry`'s outline; the two last asked for are kept, so frames
  // walked in order compute each key once. `keep` is not given up for it.
  struct Slot {
    std::size_t entry = SIZE_MAX;
    std::vector<NormalisedPoint> points;
  };
  const std::vector<NormalisedPoint>& Key(std::size_t entry, std::size_t keep = SIZE_MAX) {
    for (Slot* kept : {&first_, &second_}) {
      if (kept->entry == entry) return kept->points;
    }
    Slot& slot = first_.entry == keep ? second_ : first_;
    conversion_.Outline(tool_, entry, slot.points);
    slot.entry = entry;
    return slot.points;
  }

  const Conversion& conversion_;
  std::size_t tool_;
  const std::vector<int32_t>& frames_;
  Slot first_, second_;
  std::vector<NormalisedPoint> blend_;
};

// Adds frames low to high to the ranges of frames off by more than the
// threshold, joining the range just before them.
void TakeDrifting(Drift& drift, int64_t low, int64_t high) {
  const auto first = static_cast<int32_t>(low);
  const auto last = static_cast<int32_t>(high);
  if (!drift.ranges.empty() && drift.ranges.back()[1] == first - 1) {
    drift.ranges.back()[1] = last;
  } else {
    drift.ranges.push_back({first, last});
  }
}

Drift DriftOf(const Conversion& conversion, std::size_t tool) {
  Drift drift;
  if (!conversion.MayDrift(tool)) {
    drift.measured = true;
    return drift;
  }
  const CompositionReport& comp = conversion.report().composition;
  const auto first = static_cast<int64_t>(std::ceil(comp.firstFrame));
  const auto last = static_cast<int64_t>(std::floor(comp.lastFrame));
  // Outside the keys nothing moves: each side holds what it has at the
  // nearest key, so only the frames between them (and one either side)
  // are measured, and the ends stand for the frames beyond.
  const std::array<double, 2> keys = conversion.KeySpan(tool);
  const int64_t from = std::max(first, static_cast<int64_t>(std::floor(keys[0])) - 1);
  const int64_t to = std::min(last, static_cast<int64_t>(std::ceil(keys[1])) + 1);
  if (to - from > kMostDriftFrames) return drift;  // not measured
  drift.measured = true;
  FusionOutline fusion(conversion, tool);
  std::vector<NormalisedPoint> host;
  for (int64_t frame = from; frame <= to; ++frame) {
    const auto at = static_cast<double>(frame);
    conversion.OutlineAt(tool, at, host);
    const double apart = Apart(fusion.At(at), host, comp.width, comp.height);
    if (apart > drift.largest) {
      drift.largest = apart;
      drift.at = static_cast<int32_t>(frame);
    }
    if (!(apart > kDriftPixels)) continue;
    // The ends stand for the frames beyond them, up to the composition's.
    TakeDrifting(drift, frame == from ? first : frame, frame == to ? last : frame);
  }
  return drift;
}

}  // namespace

double Apart(const std::vector<NormalisedPoint>& a, const std::vector<NormalisedPoint>& b,
             double width, double height) {
  double most = 0;
  const auto distance = [&](double x0, double y0, double x1, double y1) {
    return std::hypot((x1 - x0) * width, (y1 - y0) * height);
  };
  for (std::size_t n = 0; n < a.size() && n < b.size(); ++n) {
    const NormalisedPoint& p = a[n];
    const NormalisedPoint& q = b[n];
    most = std::max({most, distance(p.X, p.Y, q.X, q.Y),
                     distance(p.X + p.LX, p.Y + p.LY, q.X + q.LX, q.Y + q.LY),
                     distance(p.X + p.RX, p.Y + p.RY, q.X + q.RX, q.Y + q.RY)});
  }
  return most;
}

std::vector<ToolAtFrame> AtFrame(const Conversion& conversion, double frame) {
  std::vector<ToolAtFrame> tools;
  for (std::size_t t = 0; t < conversion.report().tools.size(); ++t) {
    ToolAtFrame at;
    at.closed = conversion.report().tools[t].closed;
    at.fusion = FusionOutline(conversion, t).At(frame);
    conversion.OutlineAt(t, frame, at.host);
    tools.push_back(std::move(at));
  }
  return tools;
}

void MeasureDrift(Conversion& conversion) {
  for (std::size_t t = 0; t < conversion.report().tools.size(); ++t) {
    conversion.RecordDrift(t, DriftOf(conversion, t));
  }
}

}  // namespace tarnwick::lottie
