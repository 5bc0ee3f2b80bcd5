// Any frame of a conversion as Fusion will move it and as the host draws
// it: each tool's outline interpolated by Fusion between the keys written
// (linearly, held before the first and after the last), beside the host's
// own at that frame; and the frames on which the two part.
#ifndef TARNWICK_LOTTIE_FRAME_VIEW_H
#define TARNWICK_LOTTIE_FRAME_VIEW_H

#include <cstdint>
#include <vector>

#include "export/VertexConversion.h"
#include "lottie/Conversion.h"

namespace tarnwick::lottie {

struct ToolAtFrame {
  std::vector<NormalisedPoint> fusion;  // as Fusion moves the keys written
  std::vector<NormalisedPoint> host;    // where the host draws the mask
  bool closed = true;
};

// Every tool of the conversion at composition frame `frame`.
std::vector<ToolAtFrame> AtFrame(const Conversion& conversion, double frame);

// The largest distance in pixels between corresponding points of the two
// outlines (vertices and handles' ends), on the composition's pixels.
double Apart(const std::vector<NormalisedPoint>& a, const std::vector<NormalisedPoint>& b,
             double width, double height);

// The most frames of one tool's keys that are measured; past it the drift
// is left unmeasured (a file may key a layer a billion frames apart).
constexpr int64_t kMostDriftFrames = 100000;

// Measures every tool's drift over the composition's whole frames and
// records it in the report: none for a tool that cannot drift.
void MeasureDrift(Conversion& conversion);

}  // namespace tarnwick::lottie

#endif
