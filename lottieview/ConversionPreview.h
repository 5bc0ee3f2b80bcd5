// A Lottie conversion as the preview draws settings text, taken from the
// conversion's own geometry instead of its text read back: the same
// picture, without parsing megabytes of text the converter just wrote.
#ifndef TARNWICK_LOTTIEVIEW_CONVERSION_PREVIEW_H
#define TARNWICK_LOTTIEVIEW_CONVERSION_PREVIEW_H

#include <ostream>
#include <string>
#include <vector>

#include "lottie/Conversion.h"
#include "settings/Preview.h"
#include "settings/SettingsReader.h"

namespace tarnwick::lottieview {

// What reading the conversion's text would give, except that only the
// keyframes the preview draws hold their points (the others their frame
// alone) and the points are not rounded to the text's six decimals.
settings::Settings SettingsOf(const lottie::Conversion& conversion);

// The preview of the conversion's text; returns its legend's lines.
std::vector<std::string> WriteConversionPreview(
    std::ostream& out, const lottie::Conversion& conversion,
    settings::Legend legend = settings::Legend::kInPicture);

// Every tool at composition frame `frame`: as Fusion will move it, and
// where the host draws it.
std::vector<settings::FrameOutline> FrameOutlines(const lottie::Conversion& conversion,
                                                  double frame);

// The picture of one frame.
void WriteConversionFrame(std::ostream& out, const lottie::Conversion& conversion, double frame);

// The frame's outlines as JSON for the page to draw: [{"tool", "kind",
// "d"}], path data in the composition's pixels.
std::string FramePathsJson(const lottie::Conversion& conversion, double frame);

}  // namespace tarnwick::lottieview

#endif
