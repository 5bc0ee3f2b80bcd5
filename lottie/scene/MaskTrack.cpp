#include "lottie/scene/MaskTrack.h"

#include <algorithm>
#include <cmath>

#include "lottie/scene/Placement.h"

namespace tarnwick::lottie {

namespace {

Point2 XY(const std::vector<double>& values) {
  return Point2{values.size() > 0 ? values[0] : 0.0, values.size() > 1 ? values[1] : 0.0};
}

// Frames are clamped to what 64-bit counts hold before they are rounded.
int64_t Whole(double frame) {
  return static_cast<int64_t>(std::clamp(frame, -9.0e15, 9.0e15));
}

}  // namespace

bool Moves(const Property& property) {
  const std::vector<Keyframe>& keys = property.keys();
  for (std::size_t k = 1; k < keys.size(); ++k) {
    if (keys[k].start != keys.front().start || !keys[k - 1].end.empty()) return true;
  }
  return false;
}

PathVertex VertexOf(const ShapeView& shape, std::size_t k) {
  const double x = shape.vertices[2 * k];
  const double y = shape.vertices[2 * k + 1];
  return PathVertex{x,
                    y,
                    x + shape.inTangents[2 * k],
                    y + shape.inTangents[2 * k + 1],
                    x + shape.outTangents[2 * k],
                    y + shape.outTangents[2 * k + 1]};
}

MaskTrack::MaskTrack(const Composition& comp, const Layer& layer, const Mask& mask)
    : comp_(&comp), layer_(&layer), mask_(&mask), chain_(Chain(comp, layer)), chainMoves_(false) {
  for (const Layer* link : chain_) {
    for (const Property* property : link->transform.Placing()) {
      chainMoves_ = chainMoves_ || Moves(*property);
    }
  }
}

ShapeView MaskTrack::OutlineAt(double frame, Shape& scratch) const {
  return mask_->outline.At(frame, scratch);
}

Placed MaskTrack::PlacementAt(double frame) const {
  Placed placed;
  placed.anchor = XY(layer_->transform.anchor.At(frame));
  const std::array<double, 3> position = PositionAt(layer_->transform, frame);
  placed.position = Point2{position[0], position[1]};
  placed.toWorld = ChainMatrix(*comp_, *layer_, frame);
  return placed;
}

void MaskTrack::At(double frame, std::vector<NormalisedPoint>& points) const {
  const ShapeView shape = OutlineAt(frame, scratch_);
  const Placed placed = PlacementAt(frame);
  const auto width = static_cast<double>(comp_->width);
  const auto height = static_cast<double>(comp_->height);
  points.resize(shape.size());
  for (std::size_t k = 0; k < shape.size(); ++k) {
    points[k] = ConvertVertex(VertexOf(shape, k), placed.anchor, placed.position, placed.toWorld,
                              width, height);
  }
}

bool MaskTrack::BendsBetweenKeys() const {
  if (chainMoves_) return true;
  const std::vector<ShapeKeyframe>& keys = mask_->outline.keys();
  for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
    const Easing& easing = keys[k].easing;
    // The outline eases by its first dimension's curve; a straight one is
    // Fusion's own linear move.
    const bool straight = easing.outX[0] == easing.outY[0] && easing.inX[0] == easing.inY[0];
    if (keys[k].hold || !straight || keys[k].time != std::floor(keys[k].time)) return true;
  }
  return keys.size() > 1 && keys.back().time != std::floor(keys.back().time);
}

std::optional<std::array<double, 2>> MaskTrack::ChangeSpan() const {
  std::optional<std::array<double, 2>> span;
  const auto take = [&span](double time) {
    span = span ? std::array<double, 2>{std::min((*span)[0], time), std::max((*span)[1], time)}
                : std::array<double, 2>{time, time};
  };
  if (!mask_->outline.keys().empty()) {
    for (const ShapeKeyframe& key : mask_->outline.keys()) take(key.time);
  }
  for (const Layer* link : chain_) {
    for (const Property* property : link->transform.Placing()) {
      if (!Moves(*property)) continue;
      for (const Keyframe& key : property->keys()) take(key.time);
    }
  }
  return span;
}

std::array<int64_t, 2> MaskTrack::ShownFrames() const {
  const double first = comp_->id.empty() ? comp_->firstFrame : 0.0;
  const int64_t from = Whole(std::ceil(std::max(first, layer_->inFrame)));
  const int64_t to =
      std::min(Whole(std::floor(comp_->lastFrame)), Whole(std::ceil(layer_->outFrame)) - 1);
  return {from, to};
}

}  // namespace tarnwick::lottie
