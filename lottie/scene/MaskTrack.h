// One mask as the host draws it, a function of the composition frame: its
// outline at that frame (keys eased or held), placed by its layer and every
// parent at that same frame, in the numbers the text writes for a point.
// The layer's parents are the model's, found once when the file was read.
#ifndef TARNWICK_LOTTIE_SCENE_MASK_TRACK_H
#define TARNWICK_LOTTIE_SCENE_MASK_TRACK_H

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "export/VertexConversion.h"
#include "lottie/model/Model.h"

namespace tarnwick::lottie {

// Where a layer's points go at one frame: its anchor, its position and the
// matrix of its whole chain.
struct Placed {
  Point2 anchor{0.0, 0.0};
  Point2 position{0.0, 0.0};
  Matrix4 toWorld{};
};

// Whether a property's value changes anywhere over its keys.
bool Moves(const Property& property);

// Point k of an outline with its handles' ends, as the host gives a vertex.
PathVertex VertexOf(const ShapeView& shape, std::size_t k);

class MaskTrack {
 public:
  MaskTrack(const Composition& comp, const Layer& layer, const Mask& mask);

  const Composition& composition() const { return *comp_; }
  const Layer& layer() const { return *layer_; }
  const Mask& mask() const { return *mask_; }
  // The layer, then each parent.
  const std::vector<const Layer*>& chain() const { return chain_; }

  // The outline at the frame, placed, as the text's points.
  void At(double frame, std::vector<NormalisedPoint>& points) const;
  // The outline at the frame as the file has it (a blend in `scratch`), and
  // where it is placed then: what the writer takes.
  ShapeView OutlineAt(double frame, Shape& scratch) const;
  Placed PlacementAt(double frame) const;

  // Whether anything that places the layer changes with time.
  bool ChainMoves() const { return chainMoves_; }
  // Whether the outline has keys that change it.
  bool OutlineMoves() const { return mask_->outline.keys().size() > 1; }
  // Whether the host draws anything between the outline's keys but the
  // straight blend of the two on their own whole frames: the layer moves,
  // or the outline eases, holds or is keyed between frames.
  bool BendsBetweenKeys() const;
  // The first and last frame of any key that changes the mask (outline or
  // placement); none when nothing is keyed. Before and after them the host
  // holds still.
  std::optional<std::array<double, 2>> ChangeSpan() const;
  // The whole frames on which the layer is shown in its composition, first
  // and last: from its in point to before its out point, within the
  // composition's frames. First past last when it is never shown.
  std::array<int64_t, 2> ShownFrames() const;

 private:
  const Composition* comp_;
  const Layer* layer_;
  const Mask* mask_;
  std::vector<const Layer*> chain_;
  bool chainMoves_;
  mutable Shape scratch_;  // the last blend made by At
};

}  // namespace tarnwick::lottie

#endif
