#include "lottie/fusion/ToolInputs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "export/ExportWriter.h"
#include "lottie/fusion/KeyChoice.h"

namespace tarnwick::lottie {

namespace {

// The host's mask modes as Fusion's paint modes, by the manual's words for
// each: Add "adds to the input mask's values"; Multiply keeps the overlap;
// Maximum and Minimum are lighten and darken; Invert "inverts the areas of
// the input mask covered by the new mask"; Ignore "discards the new mask".
const char* PaintMode(char mode) {
  switch (mode) {
    case 's':
      return "Subtract";
    case 'i':
      return "Multiply";
    case 'l':
      return "Maximum";
    case 'd':
      return "Minimum";
    case 'f':
      return "Invert";
    case 'n':
      return "Ignore";
    default:
      return "Add";
  }
}

}  // namespace

bool KnownMode(char mode) {
  return std::string_view("asildfn").find(mode) != std::string_view::npos;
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
  } else if (!throughout || (mask.opacity.Animated() && !frames)) {
    keys = HeldLevels(track);
    if (keys.size() == 1) {
      inputs.level = keys.front().value;
      keys.clear();
    }
  } else if (mask.opacity.Animated()) {
    keys = LevelKeys(mask.opacity, *frames);
  } else {
    inputs.level = FirstOf(mask.opacity.At(0.0)) / 100.0;
  }
}

}  // namespace tarnwick::lottie
