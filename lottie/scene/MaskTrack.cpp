/*
 * Follows one mask through the nested layers and compositions that show it, and turns its outline
 * at an outer frame into normalised points. The constructor gathers, from the last step back, the
 * layers each step's Chain returns into links_, notes whether any placing property moves, and
 * caches the shown frame ranges. At maps the frame through way_ to the layer's time, evaluates
 * outline and placement there and converts each vertex. BendsBetweenKeys and ChangeSpan use the
 * keys and remaps to tell whether the outline moves straight from key to key and over which outer
 * frames it changes.
 */
#include "lottie/scene/MaskTrack.h"

#include <algorithm>
#include <cmath>

#include "lottie/scene/Placement.h"

namespace tarnwick::lottie {

namespace {

Point2 XY(const std::vector<double>& values) {
  // A missing coordinate reads as 0.
  return Point2{values.size() > 0 ? values[0] : 0.0, values.size() > 1 ? values[1] : 0.0};
}

}  // namespace

bool Moves(const Property& property) {
  const std::vector<Keyframe>& keys = property.keys();
  for (std::size_t k = 1; k < keys.size(); ++k) {
    // Moves when a later key's start differs from the first's, or any key before the last has an
    // end; a single key never moves.
    if (keys[k].start != keys.front().start || !keys[k - 1].end.empty()) return true;
  }
  return false;
}

PathVertex VertexOf(const ShapeView& shape, std::size_t k) {
  // Tangents are relative to the vertex in the outline and made absolute here.
  const double x = shape.vertices[2 * k];
  const double y = shape.vertices[2 * k + 1];
  return PathVertex{x,
                    y,
                    x + shape.inTangents[2 * k],
                    y + shape.inTangents[2 * k + 1],
                    x + shape.outTangents[2 * k],
                    y + shape.outTangents[2 * k + 1]};
}

MaskTrack::MaskTrack(Way way, const Mask& mask)
    : way_(std::move(way)), mask_(&mask), chainMoves_(false) {
  const std::vector<Step>& steps = way_.steps();
  for (std::size_t k = steps.size(); k-- > 0;) {
    for (const Layer* layer : Chain(*steps[k].comp, *steps[k].layer)) links_.push_back({layer, k});
  }
  for (const Link& link : links_) {
    for (const Property* property : link.layer->transform.Placing()) {
      chainMoves_ = chainMoves_ || Moves(*property);
    }
  }
  shown_ = way_.ShownRanges();
}

std::optional<double> MaskTrack::OuterTime(const Link& link, double time) const {
  return way_.OuterFrame(link.step, time);
}

double MaskTrack::LayerTimeAt(double frame) const {
  // frames_ is filled by this const call and read by PlacementAt, so concurrent calls on one track
  // would share it.
  way_.FramesAt(frame, frames_);
  return frames_.back();
}

ShapeView MaskTrack::OutlineAt(double frame, Shape& scratch) const {
  return mask_->outline.At(LayerTimeAt(frame), scratch);
}

Placed MaskTrack::PlacementAt(double frame) const {
  const double time = LayerTimeAt(frame);
  Placed placed;
  placed.anchor = XY(layer().transform.anchor.At(time));
  const std::array<double, 3> position = PositionAt(layer().transform, time);
  placed.position = Point2{position[0], position[1]};
  // Uses the frames LayerTimeAt just stored, so that call must come first.
  placed.toWorld = way_.ToWorld(frames_);
  return placed;
}

void MaskTrack::At(double frame, std::vector<NormalisedPoint>& points) const {
  const ShapeView shape = OutlineAt(frame, scratch_);
  const Placed placed = PlacementAt(frame);
  const auto width = static_cast<double>(composition().width);
  const auto height = static_cast<double>(composition().height);
  points.resize(shape.size());
  for (std::size_t k = 0; k < shape.size(); ++k) {
    points[k] = ConvertVertex(VertexOf(shape, k), placed.anchor, placed.position, placed.toWorld,
                              width, height);
  }
}

bool MaskTrack::BendsBetweenKeys() const {
  if (chainMoves_) return true;
  const std::vector<ShapeKeyframe>& keys = mask_->outline.keys();
  // A remap can play several keys at any speed, so their timing is not known from the keys alone.
  if (keys.size() > 1 && way_.Remapped()) return true;
  const Link inner = Own();
  const auto onFrame = [&](double time) {
    const std::optional<double> frame = OuterTime(inner, time);
    // A key counts only when its outer frame exists and is a whole number.
    return frame && *frame == std::floor(*frame);
  };
  for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
    const Easing& easing = keys[k].easing;
    // The outline eases by its first dimension's curve; a straight one is
    // Fusion's own linear move.
    const bool straight = easing.outX[0] == easing.outY[0] && easing.inX[0] == easing.inY[0];
    if (keys[k].hold || !straight || !onFrame(keys[k].time)) return true;
  }
  return keys.size() > 1 && !onFrame(keys.back().time);
}

std::optional<std::array<double, 2>> MaskTrack::ChangeSpan() const {
  std::optional<std::array<double, 2>> span;
  const auto take = [&span](double time) {
    span = span ? std::array<double, 2>{std::min((*span)[0], time), std::max((*span)[1], time)}
                : std::array<double, 2>{time, time};
  };
  bool remapped = false;  // a change seen only through a time remap
  // A time with no outer frame marks the span as driven by a remap.
  const auto takeMapped = [&](const Link& link, double time) {
    const std::optional<double> frame = OuterTime(link, time);
    if (frame) take(*frame);
    remapped = remapped || !frame;
  };
  const Link inner = Own();
  for (const ShapeKeyframe& key : mask_->outline.keys()) takeMapped(inner, key.time);
  for (const Link& link : links_) {
    for (const Property* property : link.layer->transform.Placing()) {
      if (!Moves(*property)) continue;
      for (const Keyframe& key : property->keys()) takeMapped(link, key.time);
    }
  }
  // What a time remap plays may change on any frame shown.
  if (remapped && !shown_.empty()) {
    take(static_cast<double>(shown_.front()[0]));
    take(static_cast<double>(shown_.back()[1]));
  }
  return span;
}

std::array<int64_t, 2> MaskTrack::ShownFrames() const {
  // {1, 0} is an empty range, its first frame after its last.
  if (shown_.empty()) return {1, 0};
  return {shown_.front()[0], shown_.back()[1]};
}

bool MaskTrack::ShownOn(int64_t frame) const {
  const auto after =
      std::upper_bound(shown_.begin(), shown_.end(), frame,
                       [](int64_t value, const FrameRange& range) { return value < range[0]; });
  return after != shown_.begin() && frame <= (after - 1)->at(1);
}

}  // namespace tarnwick::lottie
