/*
 * Turns a conversion's report and related lists into the lines and JSON the front ends show. The
 * line builders pluralise their counts and format numbers through streams. The JSON builders fill
 * nlohmann::json values and dump them. ReportJson is indented by two spaces and ends in a newline,
 * while the others are on one line. MasksJson, PathsJson and LinesJson replace invalid UTF-8
 * rather than throwing.
 */
#include "lottie/Report.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tarnwick::lottie {

namespace {

// Default stream formatting gives six significant digits with no trailing zeros, so 25 prints "25"
// and 29.97 prints "29.97".
std::string Number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// A layer's "ind" as the file wrote it: whole numbers without a point.
nlohmann::json WholeOrNot(double value) {
  // A whole value survives the round trip through long long unchanged: 3.0 is written as the
  // integer 3, while 2.5 fails the test and stays a double.
  if (value == static_cast<double>(static_cast<long long>(value))) {
    return static_cast<long long>(value);
  }
  return value;
}

// The host's name of a mask mode letter; the letter itself for one it has
// no mode for.
std::string ModeName(char mode) {
  // A null result means the letter has no known mode, so the letter itself is returned.
  const MaskMode* known = MaskModeOf(mode);
  return known != nullptr ? std::string(known->name) : std::string(1, mode);
}

// Largest distances to a hundredth of a pixel, so the report stays
// readable and the same on every platform.
double Hundredths(double value) {
  // For example, 14.237 becomes 1423.7, rounds to 1424, and ends as 14.24.
  return std::round(value * 100) / 100;
}

nlohmann::json DriftJson(const Drift& drift) {
  nlohmann::json ranges = nlohmann::json::array();
  // Each range is written as a two-element array [first, last].
  for (const auto& range : drift.ranges) ranges.push_back({range[0], range[1]});
  return {{"frames", ranges}, {"largest_px", Hundredths(drift.largest)}, {"at_frame", drift.at}};
}

}  // namespace

std::string DriftLine(const ToolReport& tool) {
  std::ostringstream line;
  // Fixed notation with one decimal applies to the pixel distance, so 14.237 prints as 14.2; the
  // integer frame numbers are unaffected.
  line.setf(std::ios::fixed);
  line.precision(1);
  line << tool.tool << " (layer " << tool.layer << " \"" << tool.layerName << "\", mask "
       << tool.mask << "): up to " << tool.drift.largest << " px off between keys on frames ";
  for (std::size_t n = 0; n < tool.drift.ranges.size(); ++n) {
    const auto& range = tool.drift.ranges[n];
    // Ranges are joined by commas, and a single-frame range prints one number: [13,23] and [30,30]
    // give "13–23, 30".
    line << (n == 0 ? "" : ", ") << range[0];
    if (range[1] != range[0]) line << "\u2013" << range[1];
  }
  return line.str();
}

namespace {

std::size_t Added(const ToolReport& tool) {
  // Counts the keys beyond the host's, giving zero rather than an unsigned wraparound when there
  // are fewer. For example, 12 frames with 2 host keys gives 10.
  return tool.frames.size() > tool.hostKeys ? tool.frames.size() - tool.hostKeys : 0;
}

}  // namespace

std::string ToolKeysLine(const ToolReport& tool) {
  const std::size_t keys = tool.frames.size();
  return tool.tool + ": " + std::to_string(keys) + (keys == 1 ? " key, " : " keys, ") +
         std::to_string(tool.hostKeys) + " of the host's, " + std::to_string(Added(tool)) +
         " added, " + std::to_string(tool.eased) +
         (tool.eased == 1 ? " span eased" : " spans eased");
}

std::string KeysLine(const ConversionReport& report) {
  // The totals are summed over every tool, so the line speaks for all masks at once.
  std::size_t keys = 0;
  std::size_t host = 0;
  std::size_t added = 0;
  std::size_t eased = 0;
  for (const ToolReport& tool : report.tools) {
    keys += tool.frames.size();
    host += tool.hostKeys;
    added += Added(tool);
    eased += tool.eased;
  }
  const std::size_t masks = report.tools.size();
  std::string line = std::to_string(keys) + (keys == 1 ? " key for " : " keys for ") +
                     std::to_string(masks) + (masks == 1 ? " mask: " : " masks: ");
  // The host and every-frame policies return early without the per-kind counts. Only kFit falls
  // through to the line with the tolerance.
  switch (report.keys) {
    case KeyPolicy::kHost:
      return line + "the host's own, moved linearly between them";
    case KeyPolicy::kEvery:
      return line + "one on every frame a mask or its layers move";
    case KeyPolicy::kFit:
      break;
  }
  // For example, 6 host keys, 6 added, tolerance 0.5 and 2 eased spans give "6 of the host's, 6
  // added to stay within 0.5 px (2 spans eased)".
  return line + std::to_string(host) + " of the host's, " + std::to_string(added) +
         " added to stay within " + Number(report.tolerance) + " px (" + std::to_string(eased) +
         (eased == 1 ? " span eased)" : " spans eased)");
}

std::string Summary(const ConversionReport& report) {
  const CompositionReport& comp = report.composition;
  const std::size_t masks = report.tools.size();
  // The name appears in quotes only when it is not empty.
  return std::to_string(masks) + (masks == 1 ? " mask" : " masks") + " from " +
         CompositionName(comp.id) + (comp.name.empty() ? "" : " \"" + comp.name + "\"") + ", " +
         std::to_string(comp.width) + " x " + std::to_string(comp.height) + " at " +
         Number(comp.frameRate) + " fps";
}

std::string ReportJson(const ConversionReport& report) {
  const CompositionReport& comp = report.composition;
  nlohmann::json json;
  json["composition"] = {{"id", comp.id},
                         {"name", comp.name},
                         {"width", comp.width},
                         {"height", comp.height},
                         {"frame_rate", comp.frameRate},
                         {"first_frame", comp.firstFrame},
                         {"last_frame", comp.lastFrame}};
  json["tools"] = nlohmann::json::array();
  for (const ToolReport& tool : report.tools) {
    nlohmann::json shown = nlohmann::json::array();
    for (const FrameRange& range : tool.shown) shown.push_back({range[0], range[1]});
    json["tools"].push_back(
        {{"tool", tool.tool},
         {"path", tool.path},
         {"comps", tool.comps},
         {"shown", shown},
         {"layer", tool.layer},
         {"layer_ind", WholeOrNot(tool.layerInd)},
         {"layer_name", tool.layerName},
         {"mask", tool.mask},
         {"mask_name", tool.maskName},
         {"frames", tool.frames},
         {"keys", tool.frames.size()},
         {"host_keys", tool.hostKeys},
         {"added", tool.frames.size() > tool.hostKeys ? tool.frames.size() - tool.hostKeys : 0},
         {"eased", tool.eased},
         {"moves_between_keys", tool.movesBetweenKeys}});
    // The "drift" member is present only for tools whose drift was measured.
    if (tool.drift.measured) json["tools"].back()["drift"] = DriftJson(tool.drift);
  }
  json["mattes"] = nlohmann::json::array();
  for (const MatteReport& matte : report.mattes) {
    json["mattes"].push_back({{"path", matte.path}, {"layer", matte.layer}, {"tool", matte.tool}});
  }
  json["not_carried"] = report.notCarried;
  // Uses a two-space indent.
  return json.dump(2) + "\n";
}

std::string ChoicesJson(const std::vector<CompositionChoice>& choices) {
  nlohmann::json json = nlohmann::json::array();
  for (const CompositionChoice& choice : choices) {
    json.push_back({{"id", choice.id}, {"name", choice.name}, {"masks", choice.masks}});
  }
  // Uses a compact dump with nlohmann's strict default, which throws on invalid UTF-8.
  return json.dump();
}

std::string MasksJson(const LottieFile& file, const Composition& comp) {
  nlohmann::json json = nlohmann::json::array();
  std::size_t number = 0;
  // The counter runs across every way, so masks are numbered consecutively in export order, not
  // per layer.
  for (const Way& way : Showings(file, comp, MostShowings())) {
    const Layer& layer = way.layer();
    nlohmann::json path = nlohmann::json::array();
    for (const Step& step : way.steps()) {
      const Layer& on = *step.layer;
      // A layer without a name is shown by its position, for example "Layer 4".
      path.push_back(on.name.empty() ? "Layer " + std::to_string(on.position) : on.name);
    }
    for (std::size_t m = 0; m < layer.masks.size(); ++m) {
      json.push_back({{"number", number++},
                      {"path", path},
                      {"layer", layer.position},
                      {"layer_name", layer.name},
                      {"mask", m},
                      {"mask_name", layer.masks[m].name},
                      {"mode", ModeName(layer.masks[m].mode)}});
    }
  }
  // Uses a compact dump; names taken from the file may hold invalid UTF-8, which is replaced by
  // U+FFFD instead of throwing.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string PathsJson(const std::vector<std::array<std::string, 3>>& paths) {
  nlohmann::json json = nlohmann::json::array();
  for (const auto& [tool, kind, d] : paths)
    json.push_back({{"tool", tool}, {"kind", kind}, {"d", d}});
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string LinesJson(const std::vector<std::string>& lines) {
  return nlohmann::json(lines).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tarnwick::lottie
