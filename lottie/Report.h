// What a conversion says of itself, the same words wherever it runs: the
// one-line summary, the JSON report, and the compositions to choose from.
#ifndef TARNWICK_LOTTIE_REPORT_H
#define TARNWICK_LOTTIE_REPORT_H

#include <array>
#include <string>
#include <vector>

#include "lottie/Conversion.h"

namespace tarnwick::lottie {

// "3 masks from the main composition "Name", 1920 x 1080 at 25 fps".
std::string Summary(const ConversionReport& report);
// "Polygon3 (layer 2 "Arm", mask 0): up to 14.2 px off between keys on
// frames 13–23", for a tool that drifts.
std::string DriftLine(const ToolReport& tool);
// "12 keys for 3 masks: 6 of the host's, 6 added to stay within 0.5 px (2
// spans eased)", or what the other key policies write ("12 keys for 3
// masks: the host's own, moved linearly between them").
std::string KeysLine(const ConversionReport& report);
// "Polygon3: 12 keys, 2 of the host's, 10 added, 3 spans eased".
std::string ToolKeysLine(const ToolReport& tool);
// The report as JSON: composition, tools, mattes, not_carried.
std::string ReportJson(const ConversionReport& report);
// The compositions as JSON: [{"id", "name", "masks"}], the main one first.
std::string ChoicesJson(const std::vector<CompositionChoice>& choices);
// The masks a composition shows as JSON, to choose from: [{"number",
// "path", "layer", "layer_name", "mask", "mask_name", "mode"}] in the
// order of the export ("number" its place there, "path" the names of the
// layers on the way in, "Layer N" for one without); the mode as the host names it. Throws as
// Showings.
std::string MasksJson(const LottieFile& file, const Composition& comp);
// A frame's outlines as JSON: [{"tool", "kind", "d"}].
std::string PathsJson(const std::vector<std::array<std::string, 3>>& paths);
// Lines of text as a JSON list of strings.
std::string LinesJson(const std::vector<std::string>& lines);

}  // namespace tarnwick::lottie

#endif
