// Which keys a tool is written with, and where Fusion then parts from the
// host. Three ways: the host's own outline keys with linear moves between
// them; a key on every whole frame anything moves; or the fit, the host's
// keys and the fewest more on whole frames such that Fusion stays within a
// tolerance of the host on every whole frame the layer is shown, the host's
// easing carried on the keys' handles where one timing curve carries the
// whole move between two keys.
#ifndef TARNWICK_LOTTIE_FUSION_KEY_CHOICE_H
#define TARNWICK_LOTTIE_FUSION_KEY_CHOICE_H

#include <array>
#include <cstdint>
#include <vector>

#include "lottie/fusion/FusionMotion.h"
#include "lottie/scene/MaskTrack.h"

namespace tarnwick::lottie {

enum class KeyPolicy { kFit, kHost, kEvery };

// The distance, in composition pixels, past which a frame drifts.
constexpr double kDriftPixels = 0.5;

// The most frames of one tool that are measured or fitted; past it the
// drift is left unmeasured and the host's keys are written (a file may key
// a layer a billion frames apart).
constexpr int64_t kMostDriftFrames = 100000;

// Where Fusion's moves between the keys written part from where the host
// draws the mask: the frames the layer is shown on where a point (or a
// handle's end) is more than kDriftPixels off, as ranges, and the most.
struct Drift {
  bool measured = false;
  std::vector<std::array<int32_t, 2>> ranges;  // first and last frame of each
  double largest = 0;                          // pixels
  int32_t at = 0;                              // the frame of the largest
};

// Whether a tolerance can be asked for: above 0 pixels, at most a million.
bool UsableTolerance(double pixels);

struct KeyRequest {
  KeyPolicy policy = KeyPolicy::kFit;
  double tolerance = kDriftPixels;  // pixels, for the fit
  bool handles = true;              // the tool's keys carry handles (Polygon)
};

struct KeyPlan {
  std::vector<MotionKey> keys;  // frames distinct and rising
  std::size_t hostKeys = 0;     // of the keys, those on the host's own outline keys
  std::size_t eased = 0;        // spans whose handles carry a curve of the host's
  Drift drift;
};

// The keys of one tool, and its drift measured on them as Fusion moves.
// Throws LottieError for a key beyond the frames the text can key, or a
// move over more frames than the text can hold.
KeyPlan PlanKeys(const MaskTrack& track, const KeyRequest& request);

// A frame of the file as the text keys it: the nearest whole frame, halves
// up; throws LottieError beyond 32-bit frames.
int32_t RoundFrame(double frame);

}  // namespace tarnwick::lottie

#endif
