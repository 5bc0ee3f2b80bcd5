/*
 * Evaluates where Fusion's spline puts a Polygon outline at any frame. TimingOf turns two written
 * keys' handles into a unit-square timing, Fraction maps a frame through it, and Mix blends the
 * two keys' outlines. Apart measures the largest pixel gap between two outlines. FusionMotion::At
 * finds the keys around a frame and fetches their outlines through Key, which keeps two slots. The
 * references it returns point into those slots or the blend buffer, and change on the next call.
 */
#include "lottie/fusion/FusionMotion.h"

#include <algorithm>
#include <cmath>

#include "lottie/model/Property.h"

namespace tarnwick::lottie {

double Fraction(const Timing& timing, int32_t from, int32_t to, double frame) {
  if (timing.step) return 0.0;
  // For example, keys on frames 10 and 20 at frame 13 give t = 0.3.
  const double t = (frame - from) / (static_cast<double>(to) - from);
  if (timing.Linear()) return std::clamp(t, 0.0, 1.0);
  // Fusion's spline and a Lottie ease are the same cubic: x is time, y value.
  return Ease(timing.x1, timing.y1, timing.x2, timing.y2, t);
}

Timing TimingOf(const std::vector<MotionKey>& keys, std::size_t k) {
  const MotionKey& from = keys[k];
  const MotionKey& to = keys[k + 1];
  Timing timing;
  if (from.stepOut) {
    timing.step = true;
    return timing;
  }
  // When both keys are linear, the default thirds of the Timing stay in place.
  if (from.linear && to.linear) return timing;
  const double span = static_cast<double>(to.frame) - from.frame;
  // Key k's spline value is k, so handle values are taken relative to it. For example, key 2's
  // right handle (14, 2.4) over frames 10 to 20 gives x1 0.4 and y1 0.4.
  const auto value = static_cast<double>(k);
  if (from.right) {
    timing.x1 = ((*from.right)[0] - from.frame) / span;
    timing.y1 = (*from.right)[1] - value;
  }
  if (to.left) {
    timing.x2 = ((*to.left)[0] - from.frame) / span;
    timing.y2 = (*to.left)[1] - value;
  }
  return timing;
}

void Mix(const std::vector<NormalisedPoint>& a, const std::vector<NormalisedPoint>& b, double t,
         std::vector<NormalisedPoint>& into) {
  // The result has the length of the shorter outline.
  into.resize(std::min(a.size(), b.size()));
  const auto mix = [t](double p, double q) { return p + (q - p) * t; };
  for (std::size_t n = 0; n < into.size(); ++n) {
    into[n] = {mix(a[n].X, b[n].X),   mix(a[n].Y, b[n].Y),   mix(a[n].LX, b[n].LX),
               mix(a[n].LY, b[n].LY), mix(a[n].RX, b[n].RX), mix(a[n].RY, b[n].RY)};
  }
}

double Apart(const std::vector<NormalisedPoint>& a, const std::vector<NormalisedPoint>& b,
             double width, double height) {
  double most = 0;
  const auto distance = [&](double x0, double y0, double x1, double y1) {
    // Points are normalised, so each axis is scaled to the composition's pixels. Handles are
    // offsets, so their ends are the vertex plus the handle.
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

const std::vector<NormalisedPoint>& FusionMotion::At(double frame) {
  // Returns the first key after the frame; key k - 1 is the one at or before it.
  const auto after = std::upper_bound(keys_.begin(), keys_.end(), frame,
                                      [](double f, const MotionKey& key) { return f < key.frame; });
  const auto k = static_cast<std::size_t>(after - keys_.begin());
  // Before the first key and after the last, the end key's outline holds.
  if (k == 0) return Key(0);
  if (k == keys_.size()) return Key(keys_.size() - 1);
  if (static_cast<double>(keys_[k - 1].frame) == frame) return Key(k - 1);
  const double t = Fraction(TimingOf(keys_, k - 1), keys_[k - 1].frame, keys_[k].frame, frame);
  // A step, or a curve that starts flat, returns the earlier key without blending.
  if (t == 0.0) return Key(k - 1);
  // Each fetch protects the other key's slot, so fetching `to` cannot evict `from`.
  const std::vector<NormalisedPoint>& from = Key(k - 1, k);
  const std::vector<NormalisedPoint>& to = Key(k, k - 1);
  Mix(from, to, t, blend_);
  return blend_;
}

const std::vector<NormalisedPoint>& FusionMotion::Key(std::size_t entry, std::size_t keep) {
  for (Slot* kept : {&first_, &second_}) {
    if (kept->entry == entry) return kept->points;
  }
  // When neither slot holds the entry, the slot that is not holding `keep` is refilled.
  Slot& slot = first_.entry == keep ? second_ : first_;
  outline_(keys_[entry].time, slot.points);
  slot.entry = entry;
  return slot.points;
}

}  // namespace tarnwick::lottie
