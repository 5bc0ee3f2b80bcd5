// How Fusion moves a Polygon tool between the keys written. Its Polyline
// spline keys each key's outline by the key's index: between two keys the
// spline's value runs along the cubic from one key to the next through the
// first key's right handle and the second's left (in frame and value), a
// key that steps out holds, and before the first key and after the last the
// value holds. At a value v the outline is key floor(v)'s blended with the
// next's by v's fraction. A tool without handles (the module's B-spline
// text) moves linearly, as handles a third of the way do.
#ifndef TARNWICK_LOTTIE_FUSION_FUSION_MOTION_H
#define TARNWICK_LOTTIE_FUSION_FUSION_MOTION_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "fusion/VertexConversion.h"

namespace tarnwick::lottie {

using Handle = std::array<double, 2>;  // frame, value

// One key as written: its frame, the composition time its outline is taken
// at, and its handles (absent on the outer sides, and around a step).
struct MotionKey {
  int32_t frame = 0;
  double time = 0;
  std::optional<Handle> left, right;
  bool stepOut = false;
  bool linear = true;  // every handle it has a third of the way to its neighbour
};

// The timing from one key to the next as the unit square's cubic, (0, 0) to
// (1, 1) through (x1, y1) and (x2, y2): Fusion's handles scaled to the span
// of frames and values.
struct Timing {
  double x1 = 1.0 / 3.0, y1 = 1.0 / 3.0, x2 = 2.0 / 3.0, y2 = 2.0 / 3.0;
  bool step = false;
  bool Linear() const { return !step && x1 == y1 && x2 == y2; }
};

// How far from key `from` (0) to the next (1) Fusion's spline is at frame
// `frame` between them.
double Fraction(const Timing& timing, int32_t from, int32_t to, double frame);
// The timing the written keys' handles give between keys k and k + 1.
Timing TimingOf(const std::vector<MotionKey>& keys, std::size_t k);

// a + (b - a) × t, number by number.
void Mix(const std::vector<NormalisedPoint>& a, const std::vector<NormalisedPoint>& b, double t,
         std::vector<NormalisedPoint>& into);

// The largest distance in pixels between corresponding points of the two
// outlines (vertices and handles' ends), on the composition's pixels.
double Apart(const std::vector<NormalisedPoint>& a, const std::vector<NormalisedPoint>& b,
             double width, double height);

// The outline at a composition time, as the text writes its points.
using OutlineSource = std::function<void(double time, std::vector<NormalisedPoint>&)>;

// Fusion's outline of one tool at any frame, from the keys written and the
// outline each holds.
class FusionMotion {
 public:
  FusionMotion(const std::vector<MotionKey>& keys, OutlineSource outline)
      : keys_(keys), outline_(std::move(outline)) {}

  const std::vector<NormalisedPoint>& At(double frame);

 private:
  // Key `entry`'s outline; the two last asked for are kept, so frames
  // walked in order compute each key once. `keep` is not given up for it.
  struct Slot {
    std::size_t entry = SIZE_MAX;
    std::vector<NormalisedPoint> points;
  };
  const std::vector<NormalisedPoint>& Key(std::size_t entry, std::size_t keep = SIZE_MAX);

  const std::vector<MotionKey>& keys_;
  OutlineSource outline_;
  Slot first_, second_;
  std::vector<NormalisedPoint> blend_;
};

}  // namespace tarnwick::lottie

#endif
