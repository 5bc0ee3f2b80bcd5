// One mask as the host draws it, a function of the converted composition's
// frame: its outline at its own composition's frame then (keys eased or
// held), placed
// by its layer and every parent, then by each precomposition layer on the
// way out, in the numbers the text writes for a point. The layer's parents
// and precompositions are the model's, found once when the file was read.
#ifndef TARNWICK_LOTTIE_SCENE_MASK_TRACK_H
#define TARNWICK_LOTTIE_SCENE_MASK_TRACK_H

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "fusion/VertexConversion.h"
#include "lottie/model/Model.h"
#include "lottie/scene/Way.h"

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

// A layer whose transform places a mask, and its step on the way in.
struct Link {
  const Layer* layer;
  std::size_t step;
};

class MaskTrack {
 public:
  MaskTrack(Way way, const Mask& mask);

  const Way& way() const { return way_; }
  // The composition converted: its frames and its size.
  const Composition& composition() const { return way_.outer(); }
  const Layer& layer() const { return way_.layer(); }
  const Mask& mask() const { return *mask_; }
  // The layer, then each parent; then each precomposition layer on the way
  // out and its parents.
  const std::vector<Link>& links() const { return links_; }
  // The mask's own layer as a link: the last step of the way.
  Link Own() const { return {&layer(), way_.steps().size() - 1}; }
  // The converted composition's frame at which `link`'s composition is at
  // `time`; none through a time remap.
  std::optional<double> OuterTime(const Link& link, double time) const;
  // The converted composition's frames of keys of the mask or its layer
  // (anything with a `time`); none through a time remap.
  template <typename Key>
  std::optional<std::vector<double>> FramesOf(const std::vector<Key>& keys) const {
    std::vector<double> frames;
    for (const Key& key : keys) {
      const std::optional<double> frame = OuterTime(Own(), key.time);
      if (!frame) return std::nullopt;
      frames.push_back(*frame);
    }
    return frames;
  }

  // The frame of the layer's own composition when the converted one is at
  // `frame`: where its values are read.
  double LayerTimeAt(double frame) const;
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
  // The whole frames of the composition on which the layer is shown: from
  // its in point to before its out point, each layer on the way in as
  // well, within the composition's frames; as ranges, rising.
  const std::vector<FrameRange>& Shown() const { return shown_; }
  // The first and last of them; first past last when it is never shown.
  std::array<int64_t, 2> ShownFrames() const;
  bool ShownOn(int64_t frame) const;

 private:
  Way way_;
  const Mask* mask_;
  std::vector<Link> links_;
  bool chainMoves_;
  std::vector<FrameRange> shown_;
  mutable Shape scratch_;  // the last blend made by At
  mutable std::vector<double> frames_;
};

}  // namespace tarnwick::lottie

#endif
