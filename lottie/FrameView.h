// Any frame of a conversion as Fusion will move it and as the host draws
// it: each tool's outline as Fusion moves the keys written, beside the
// host's own at that frame.
#ifndef TARNWICK_LOTTIE_FRAME_VIEW_H
#define TARNWICK_LOTTIE_FRAME_VIEW_H

#include <vector>

#include "fusion/VertexConversion.h"
#include "lottie/Conversion.h"
#include "lottie/fusion/FusionMotion.h"

namespace tarnwick::lottie {

struct ToolAtFrame {
  std::vector<NormalisedPoint> fusion;  // as Fusion moves the keys written
  std::vector<NormalisedPoint> host;    // where the host draws the mask
  bool closed = true;
};

// Every tool of the conversion at composition frame `frame`.
std::vector<ToolAtFrame> AtFrame(const Conversion& conversion, double frame);

}  // namespace tarnwick::lottie

#endif
