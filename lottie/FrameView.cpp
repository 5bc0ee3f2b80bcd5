/*
 * Pairs, for each tool in report order, the outline interpolated from its written keys with the
 * host's outline at the same frame.
 */
#include "lottie/FrameView.h"

namespace tarnwick::lottie {

std::vector<ToolAtFrame> AtFrame(const Conversion& conversion, double frame) {
  std::vector<ToolAtFrame> tools;
  for (std::size_t t = 0; t < conversion.report().tools.size(); ++t) {
    const MaskTrack& track = conversion.Track(t);
    ToolAtFrame at;
    at.closed = conversion.report().tools[t].closed;
    // The motion samples the same track the keys were planned from.
    FusionMotion fusion(
        conversion.Keys(t),
        [&track](double time, std::vector<NormalisedPoint>& points) { track.At(time, points); });
    at.fusion = fusion.At(frame);
    track.At(frame, at.host);
    tools.push_back(std::move(at));
  }
  return tools;
}

}  // namespace tarnwick::lottie
