#include "lottie/fusion/ToolInputs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "fusion/SettingsWriter.h"
#include "lottie/fusion/KeyChoice.h"

namespace tarnwick::lottie {

namespace {

// Fusion's paint mode for a mode letter; Add for one the host has not.
const char* PaintMode(char mode) {
  const MaskMode* known = MaskModeOf(mode);
  return known != nullptr ? known->paintMode : "Add";
}

}  // namespace

bool KnownMode(char mode) {
  return MaskModeOf(mode) != nullptr;
}

char ChainMode(const Mask& mask) {
  return mask.closed ? mask.mode : 'n';
}

// How a mask joins its layer's chain. The host starts the matte from
// nothing, or from the whole layer when the first mask that counts
// subtracts or intersects: so that first tool takes no mode and is inverted
// when its mask is inverted or subtracts, not both; later tools carry their
// mode and their own inversion.
MaskInputs LinkInputs(const Mask& mask, bool counted) {
  MaskInputs inputs;
  inputs.closed = mask.closed;
  const char mode = ChainMode(mask);
  if (mode == 'n') {
    inputs.paintMode = PaintMode('n');
  } else if (!counted) {
    inputs.invert = mask.inverted != (mode == 's');
  } else {
    inputs.invert = mask.inverted;
    inputs.paintMode = PaintMode(mode);
  }
  return inputs;
}

namespace {

double FirstOf(const std::vector<double>& values) {
  return values.empty() ? 0.0 : values.front();
}

// Keyed opacity as a Level spline: a key on each opacity key's frame, the
// host's easing as Fusion's handles on the same cubic, hold keys held.
// `frames` the composition frames of the keys.
std::vector<SplineKey> LevelKeys(const Property& opacity, const std::vector<double>& frames) {
  const std::vector<Keyframe>& keys = opacity.keys();
  std::vector<SplineKey> levels(keys.size());
  int32_t previous = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const int32_t frame = RoundFrame(frames[k]);
    previous = k == 0 ? frame : DistinctFrameNumber(frame, previous);
    levels[k].frame = previous;
    levels[k].value = FirstOf(opacity.At(keys[k].time)) / 100.0;
  }
  for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
    const Keyframe& key = keys[k];
    if (key.hold) {
      levels[k].stepOut = true;
      continue;
    }
    const double t0 = levels[k].frame;
    const double span = levels[k + 1].frame - t0;
    const double v0 = levels[k].value;
    const double change = (key.end.empty() ? levels[k + 1].value : FirstOf(key.end) / 100.0) - v0;
    const auto handle = [&](const std::vector<double>& x, const std::vector<double>& y,
                            double fallback) {
      const double hx = std::clamp(x.empty() ? fallback : x.front(), 0.0, 1.0);
      const double hy = y.empty() ? fallback : y.front();
      return std::array<double, 2>{t0 + hx * span, v0 + hy * change};
    };
    levels[k].right = handle(key.easing.outX, key.easing.outY, 0.0);
    levels[k + 1].left = handle(key.easing.inX, key.easing.inY, 1.0);
  }
  return levels;
}

// The Level held from each whole frame it changes on, from the frame
// before the layer is first shown to the frame after it is last, within
// the composition: 0 where it is not shown, the opacity where it is.
std::vector<SplineKey> HeldLevels(const MaskTrack& track) {
  const Composition& comp = track.composition();
  const std::array<int64_t, 2> shown = track.ShownFrames();
  const double first = comp.id.empty() ? comp.firstFrame : 0.0;
  const int64_t from = shown[0] - 1 < first ? shown[0] : shown[0] - 1;
  const int64_t to = shown[1] + 1 > comp.lastFrame ? shown[1] : shown[1] + 1;
  const Property& opacity = track.mask().opacity;
  std::vector<SplineKey> levels;
  int64_t scanned = 0;
  const auto add = [&](int64_t frame) {
    const bool on = track.ShownOn(frame);
    const double value =
        on ? FirstOf(opacity.At(track.LayerTimeAt(static_cast<double>(frame)))) / 100.0 : 0.0;
    if (!levels.empty() && levels.back().value == value) return;
    SplineKey key;
    key.frame = RoundFrame(static_cast<double>(frame));
    key.value = value;
    key.stepOut = true;
    levels.push_back(key);
  };
  // A still opacity changes only where the layer comes and goes; a keyed
  // one is looked at on every frame shown, as far as frames are scanned.
  add(from);
  for (const FrameRange& range : track.Shown()) {
    add(range[0]);
    for (int64_t frame = range[0] + 1;
         opacity.Animated() && frame <= range[1] && scanned < Way::kMostScannedFrames;
         ++frame, ++scanned) {
      add(frame);
    }
    if (range[1] + 1 <= to) add(range[1] + 1);
  }
  if (!levels.empty()) levels.back().stepOut = false;
  return levels;
}

using Point = std::array<double, 2>;

// A span of the spline: from key `from` through its right handle and the
// next key's left handle to the next key, as Fusion draws it (a missing
// handle lies on its key).
std::array<Point, 4> SpanOf(const SplineKey& from, const SplineKey& to) {
  const Point start{static_cast<double>(from.frame), from.value};
  const Point end{static_cast<double>(to.frame), to.value};
  return {start, from.right.value_or(start), to.left.value_or(end), end};
}

Point Lerp(const Point& a, const Point& b, double s) {
  return {a[0] + (b[0] - a[0]) * s, a[1] + (b[1] - a[1]) * s};
}

// The span cut at `frame` (de Casteljau where the span reaches it): the
// part before and the part after, each the same curve.
std::array<std::array<Point, 4>, 2> Cut(const std::array<Point, 4>& span, double frame) {
  const auto at = [&span](double s) {
    const Point a = Lerp(span[0], span[1], s), b = Lerp(span[1], span[2], s);
    const Point c = Lerp(span[2], span[3], s);
    return std::array<Point, 3>{Lerp(a, b, s), Lerp(b, c, s),
                                Lerp(Lerp(a, b, s), Lerp(b, c, s), s)};
  };
  double low = 0.0;
  double high = 1.0;
  for (int step = 0; step < 100 && high - low > 1e-15; ++step) {
    const double middle = (low + high) / 2.0;
    (at(middle)[2][0] < frame ? low : high) = middle;
  }
  const double s = (low + high) / 2.0;
  const Point a = Lerp(span[0], span[1], s);
  const Point c = Lerp(span[2], span[3], s);
  const std::array<Point, 3> inner = at(s);
  const Point middle{frame, inner[2][1]};
  return {std::array<Point, 4>{span[0], a, inner[0], middle},
          std::array<Point, 4>{middle, inner[1], c, span[3]}};
}

// The key the spline has at a whole frame: the spline's own where it keys
// the frame, else a new key on it, the spans either side cut there.
void KeyAt(std::vector<SplineKey>& spline, int32_t frame) {
  std::size_t next = 0;
  while (next < spline.size() && spline[next].frame < frame) ++next;
  if (next < spline.size() && spline[next].frame == frame) return;
  SplineKey key;
  key.frame = frame;
  if (next == 0 || next == spline.size()) {
    key.value = spline[next == 0 ? 0 : next - 1].value;  // held before the first and after the last
  } else if (spline[next - 1].stepOut) {
    key.value = spline[next - 1].value;
    key.stepOut = true;
  } else {
    const auto parts = Cut(SpanOf(spline[next - 1], spline[next]), frame);
    spline[next - 1].right = parts[0][1];
    key.left = parts[0][2];
    key.value = parts[0][3][1];
    key.right = parts[1][1];
    spline[next].left = parts[1][2];
  }
  spline.insert(spline.begin() + static_cast<std::ptrdiff_t>(next), key);
}

// A keyed opacity's spline over the frames its layer is shown on: its own
// keys and easing inside, a key on each edge (the spans there cut, so it
// stays the same curve), 0 held on the frames before and after, within the
// composition.
std::vector<SplineKey> EdgedLevels(const MaskTrack& track, const std::vector<double>& frames) {
  const Composition& comp = track.composition();
  const std::array<int64_t, 2> shown = track.ShownFrames();
  const auto first = static_cast<int32_t>(shown[0]);
  const auto last = static_cast<int32_t>(shown[1]);
  std::vector<SplineKey> spline = LevelKeys(track.mask().opacity, frames);
  KeyAt(spline, first);
  KeyAt(spline, last);
  std::vector<SplineKey> levels;
  if (first - 1 >= (comp.id.empty() ? comp.firstFrame : 0.0)) {
    SplineKey off;
    off.frame = first - 1;
    off.stepOut = true;
    levels.push_back(off);
  }
  for (const SplineKey& key : spline) {
    if (key.frame < first || key.frame > last) continue;
    levels.push_back(key);
    if (key.frame == first) levels.back().left.reset();
  }
  levels.back().right.reset();
  if (last + 1 <= comp.lastFrame) {
    levels.back().stepOut = true;
    SplineKey off;
    off.frame = last + 1;
    levels.push_back(off);
  }
  return levels;
}

}  // namespace

void PlanLevel(const MaskTrack& track, MaskInputs& inputs, std::vector<SplineKey>& keys) {
  const Mask& mask = track.mask();
  const Composition& comp = track.composition();
  const std::array<int64_t, 2> shown = track.ShownFrames();
  const double first = comp.id.empty() ? comp.firstFrame : 0.0;
  const bool throughout = track.Shown().size() == 1 &&
                          shown[0] <= static_cast<int64_t>(std::ceil(first)) &&
                          shown[1] >= static_cast<int64_t>(std::floor(comp.lastFrame));
  const std::optional<std::vector<double>> frames = track.FramesOf(mask.opacity.keys());
  if (track.Shown().empty()) {
    inputs.level = 0.0;
  } else if (mask.opacity.Animated() && frames && track.Shown().size() == 1) {
    keys = throughout ? LevelKeys(mask.opacity, *frames) : EdgedLevels(track, *frames);
  } else if (!throughout || mask.opacity.Animated()) {
    keys = HeldLevels(track);
    if (keys.size() == 1) {
      inputs.level = keys.front().value;
      keys.clear();
    }
  } else {
    inputs.level = FirstOf(mask.opacity.At(0.0)) / 100.0;
  }
}

}  // namespace tarnwick::lottie
