#include "lottie/fusion/ToolInputs.h"

#include <algorithm>
#include <array>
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
std::vector<SplineKey> LevelKeys(const Property& opacity) {
  const std::vector<Keyframe>& keys = opacity.keys();
  std::vector<SplineKey> levels(keys.size());
  int32_t previous = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const int32_t frame = RoundFrame(keys[k].time);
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

}  // namespace

void PlanLevel(const Mask& mask, MaskInputs& inputs, std::vector<SplineKey>& keys) {
  if (mask.opacity.Animated()) {
    keys = LevelKeys(mask.opacity);
  } else {
    inputs.level = FirstOf(mask.opacity.At(0.0)) / 100.0;
  }
}

}  // namespace tarnwick::lottie
