// Where a layer puts its masks' points in its composition: the layer's
// matrix as a Lottie player builds it, for row vectors,
//   translate(-anchor) scale skew rotate [auto-orient] translate(position),
// then its parent's, and so on up the chain, every layer evaluated at the
// same composition frame.
#ifndef TARNWICK_LOTTIE_SCENE_PLACEMENT_H
#define TARNWICK_LOTTIE_SCENE_PLACEMENT_H

#include <array>

#include "geometry/Geometry.h"
#include "lottie/model/Model.h"

namespace tarnwick::lottie {

// The layer's position at the frame, split or not, as x, y, z.
std::array<double, 3> PositionAt(const Transform& transform, double frame);
// The layer's own matrix at the composition frame.
Matrix4 LayerMatrix(const Layer& layer, double frame);
// The layer's matrix followed by every parent's, up the chain, at the
// composition frame.
Matrix4 ChainMatrix(const Composition& comp, const Layer& layer, double frame);

}  // namespace tarnwick::lottie

#endif
