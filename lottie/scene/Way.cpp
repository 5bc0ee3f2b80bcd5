#include "lottie/scene/Way.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lottie/scene/Placement.h"

namespace tarnwick::lottie {

namespace {

// Frames are clamped to what 64-bit counts hold before they are rounded.
int64_t Whole(double frame) {
  return static_cast<int64_t>(std::clamp(frame, -9.0e15, 9.0e15));
}

// Whether the layer draws at its composition's frame, as the player asks
// it: in point, out point and frame each less the start time.
bool Draws(const Layer& layer, double frame) {
  const double time = frame - layer.startTime;
  return layer.inFrame - layer.startTime <= time && layer.outFrame - layer.startTime > time;
}

// The frame a precomposition layer plays its composition at.
double InnerFrame(const Layer& layer, double frame, double frameRate) {
  if (!layer.timeRemap) return (frame - layer.startTime) / layer.stretch;
  // Keyed, as every value of the layer, on its composition's frames.
  const std::vector<double> seconds = layer.timeRemap->At(frame);
  const double remapped = (seconds.empty() ? 0.0 : seconds.front()) * frameRate;
  // The player never plays a remapped precomposition at the layer's out
  // point itself, but the frame before.
  return remapped == layer.outFrame ? layer.outFrame - 1 : remapped;
}

}  // namespace

Way::Way(std::vector<Step> steps, double frameRate)
    : steps_(std::move(steps)), frameRate_(frameRate) {
  for (std::size_t k = 0; k + 1 < steps_.size(); ++k) {
    remapped_ = remapped_ || steps_[k].layer->timeRemap.has_value();
  }
}

bool Way::FramesAt(double frame, std::vector<double>& frames) const {
  frames.resize(steps_.size());
  bool shown = true;
  for (std::size_t k = 0; k < steps_.size(); ++k) {
    frames[k] = frame;
    const Layer& layer = *steps_[k].layer;
    shown = shown && Draws(layer, frame);
    if (k + 1 < steps_.size()) frame = InnerFrame(layer, frame, frameRate_);
  }
  return shown;
}

std::optional<double> Way::OuterFrame(std::size_t step, double frame) const {
  for (std::size_t k = step; k-- > 0;) {
    const Layer& layer = *steps_[k].layer;
    if (layer.timeRemap || !(layer.stretch > 0)) return std::nullopt;
    frame = frame * layer.stretch + layer.startTime;
  }
  return frame;
}

Matrix4 Way::ToWorld(const std::vector<double>& frames) const {
  const std::size_t last = steps_.size() - 1;
  Matrix4 m = ChainMatrix(*steps_[last].comp, *steps_[last].layer, frames[last]);
  for (std::size_t k = last; k-- > 0;) {
    m = Multiply(m, ChainMatrix(*steps_[k].comp, *steps_[k].layer, frames[k]));
  }
  return m;
}

bool Way::Shown(int64_t frame, std::vector<double>& frames) const {
  return FramesAt(static_cast<double>(frame), frames);
}

std::vector<FrameRange> Way::ShownRanges() const {
  const Composition& comp = outer();
  int64_t low = Whole(std::ceil(comp.id.empty() ? comp.firstFrame : 0.0));
  int64_t high = Whole(std::floor(comp.lastFrame));
  // Each window on the way that maps straight out narrows the frames to
  // look at, a frame to spare either side for the roundings.
  for (std::size_t k = 0; k < steps_.size(); ++k) {
    const Layer& layer = *steps_[k].layer;
    const std::optional<double> from = OuterFrame(k, layer.inFrame);
    const std::optional<double> to = OuterFrame(k, layer.outFrame);
    if (!from || !to) break;
    const double first = std::min(*from, *to);
    const double last = std::max(*from, *to);
    if (std::isfinite(first)) low = std::max(low, Whole(std::floor(first)) - 1);
    if (std::isfinite(last)) high = std::min(high, Whole(std::ceil(last)) + 1);
    if (layer.timeRemap) break;
  }
  std::vector<FrameRange> ranges;
  std::vector<double> frames;
  if (low > high) return ranges;
  if (high - low < kMostScannedFrames) {
    for (int64_t frame = low; frame <= high; ++frame) {
      if (!Shown(frame, frames)) continue;
      if (!ranges.empty() && ranges.back()[1] == frame - 1) {
        ranges.back()[1] = frame;
      } else {
        ranges.push_back({frame, frame});
      }
    }
    return ranges;
  }
  // Too many to look at each: the first and last shown near the ends.
  for (int64_t n = 0; n < 4 && low <= high && !Shown(low, frames); ++n) ++low;
  for (int64_t n = 0; n < 4 && low <= high && !Shown(high, frames); ++n) --high;
  if (low <= high) ranges.push_back({low, high});
  return ranges;
}

namespace {

std::string Named(const Composition& comp) {
  return CompositionId(comp.id);
}

// Counts mask showings through precompositions, each composition's count
// found once; the way in is kept to name a loop.
class Counter {
 public:
  Counter(const LottieFile& file, uint64_t most)
      : file_(file),
        most_(most),
        counts_(file.precompositions.size()),
        depths_(file.precompositions.size(), 0),
        entered_(file.precompositions.size(), false) {}

  uint64_t Count(const Composition& comp) {
    uint64_t count = 0;
    std::size_t depth = 0;
    for (const Layer& layer : comp.layers) {
      count = std::min(count + layer.masks.size(), most_ + 1);
      if (!layer.shows) continue;
      const std::size_t inner = *layer.shows;
      if (entered_[inner]) Loop(inner);
      if (!counts_[inner]) Enter(inner);
      if (way_.size() + 1 + depths_[inner] > kMostNesting) Deep(inner);
      count = std::min(count + *counts_[inner], most_ + 1);
      depth = std::max(depth, depths_[inner] + 1);
    }
    if (!way_.empty()) depths_[way_.back()] = depth;
    return count;
  }

  // Counts from `comp`, the composition converted: a precomposition is on
  // its own way in.
  uint64_t CountFrom(const Composition& comp) {
    if (!comp.problem.empty()) throw LottieError(comp.problem);
    for (std::size_t n = 0; n < file_.precompositions.size(); ++n) {
      if (&file_.precompositions[n] != &comp) continue;
      way_.push_back(n);
      entered_[n] = true;
      counts_[n] = Count(comp);
      return *counts_[n];
    }
    return Count(comp);
  }

  // The count of a precomposition already counted.
  uint64_t Known(std::size_t inner) const { return counts_[inner].value_or(0); }

 private:
  void Enter(std::size_t inner) {
    const Composition& comp = file_.precompositions[inner];
    if (way_.size() + 1 > kMostNesting) Deep(inner);
    if (!comp.problem.empty()) throw LottieError(comp.problem);
    way_.push_back(inner);
    entered_[inner] = true;
    counts_[inner] = Count(comp);
    entered_[inner] = false;
    way_.pop_back();
  }

  [[noreturn]] void Loop(std::size_t inner) const {
    std::string chain;
    const auto from = std::find(way_.begin(), way_.end(), inner);
    for (auto at = from; at != way_.end(); ++at) chain += Named(file_.precompositions[*at]) + " > ";
    throw LottieError("precomposition " + Named(file_.precompositions[inner]) +
                      " shows itself: " + chain + Named(file_.precompositions[inner]));
  }

  [[noreturn]] void Deep(std::size_t inner) const {
    throw LottieError("precompositions nest deeper than " + std::to_string(kMostNesting) +
                      " on the way to " + Named(file_.precompositions[inner]));
  }

  const LottieFile& file_;
  uint64_t most_;
  std::vector<std::optional<uint64_t>> counts_;
  std::vector<std::size_t> depths_;  // below each precomposition counted
  std::vector<bool> entered_;
  std::vector<std::size_t> way_;
};

// The layers with masks `comp` shows, after `way`; depth bounded by the count.
void Walk(const LottieFile& file, const Counter& counter, std::vector<Step>& way,
          const Composition& comp, std::vector<Way>& showings) {
  for (const Layer& layer : comp.layers) {
    way.push_back(Step{&comp, &layer});
    if (!layer.masks.empty()) showings.emplace_back(way, file.frameRate);
    if (layer.shows && counter.Known(*layer.shows) > 0) {
      Walk(file, counter, way, file.precompositions[*layer.shows], showings);
    }
    way.pop_back();
  }
}

}  // namespace

uint64_t CountMaskShowings(const LottieFile& file, const Composition& comp, uint64_t most) {
  Counter counter(file, most);
  return counter.CountFrom(comp);
}

std::vector<Way> Showings(const LottieFile& file, const Composition& comp, uint64_t most) {
  Counter counter(file, most);
  const uint64_t count = counter.CountFrom(comp);
  if (count > most) {
    throw LottieError(Named(comp) + " shows more than " + std::to_string(most) +
                      " masks through its precompositions, more than a text can hold");
  }
  std::vector<Way> showings;
  std::vector<Step> way;
  Walk(file, counter, way, comp, showings);
  return showings;
}

}  // namespace tarnwick::lottie
