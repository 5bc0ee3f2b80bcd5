// How a composition shows a layer: through each precomposition layer on
// the way in, then the layer itself. As Lottie players draw it, a
// precomposition layer plays its composition at its own time: its
// composition's frame less its "st", divided by its "sr", or where its
// time remap says; a layer draws from its in point to before its out
// point, each on the way at its own composition's frame; and the points of
// the innermost layer go through its chain of parents, then through each
// precomposition layer's chain on the way out.
#ifndef TARNWICK_LOTTIE_SCENE_WAY_H
#define TARNWICK_LOTTIE_SCENE_WAY_H

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/Geometry.h"
#include "lottie/model/Model.h"

namespace tarnwick::lottie {

// The deepest a composition's precompositions may nest.
constexpr std::size_t kMostNesting = 64;

struct Step {
  const Composition* comp;
  const Layer* layer;  // of comp: a precomposition layer, but for the last
};

// Whole frames, first and last.
using FrameRange = std::array<int64_t, 2>;

class Way {
 public:
  Way(std::vector<Step> steps, double frameRate);

  const std::vector<Step>& steps() const { return steps_; }
  // The composition converted, and the layer it shows.
  const Composition& outer() const { return *steps_.front().comp; }
  const Layer& layer() const { return *steps_.back().layer; }
  bool Nested() const { return steps_.size() > 1; }
  // Whether a precomposition layer on the way remaps its time.
  bool Remapped() const { return remapped_; }

  // Each step's composition frame when the outer composition is at
  // `frame` (frames[0] is `frame`); whether every layer on the way draws.
  bool FramesAt(double frame, std::vector<double>& frames) const;
  // The outer frame at which step `step`'s composition is at `frame`; none
  // where a time remap, or a stretch not above 0, lies on the way out.
  std::optional<double> OuterFrame(std::size_t step, double frame) const;
  // The points' matrix at the frames FramesAt gave: the layer's chain, then
  // each precomposition layer's on the way out.
  Matrix4 ToWorld(const std::vector<double>& frames) const;
  // The whole frames of the outer composition on which the layer draws,
  // rising. Past kMostScannedFrames of candidates, the frames between the
  // first and the last found are taken as shown.
  std::vector<FrameRange> ShownRanges() const;

  static constexpr int64_t kMostScannedFrames = 100000;

 private:
  bool Shown(int64_t frame, std::vector<double>& frames) const;

  std::vector<Step> steps_;
  double frameRate_;
  bool remapped_ = false;
};

// How many mask showings the composition holds, its own and through its
// precomposition layers at any depth (at most `most` + 1 is counted).
// Throws LottieError for a precomposition that shows itself (naming the
// chain of ids), nesting deeper than kMostNesting, or a fault in a
// precomposition on the way.
uint64_t CountMaskShowings(const LottieFile& file, const Composition& comp, uint64_t most);

// Every layer with masks the composition shows, once per showing, in layer
// order, depth first: a layer, then what it shows. Throws as
// CountMaskShowings, and for more than `most` mask showings.
std::vector<Way> Showings(const LottieFile& file, const Composition& comp, uint64_t most);

}  // namespace tarnwick::lottie

#endif
