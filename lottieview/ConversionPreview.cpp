/*
 * Draws a conversion's preview, single-frame pictures and path JSON straight from its report and
 * geometry. SettingsOf makes one polyline per reported tool, with a keyframe for each of its
 * frames, and fills points only into the keyframes DrawnKeyframes picks. FrameOutlines pairs each
 * tool's Fusion and host outline at one frame, and both WriteConversionFrame and FramePathsJson
 * draw from that list.
 */
#include "lottieview/ConversionPreview.h"

#include <array>
#include <string>
#include <vector>

#include "lottie/FrameView.h"
#include "lottie/Report.h"
#include "settings/Preview.h"

namespace tarnwick::lottieview {

using settings::DrawnKeyframes;
using settings::FrameOutline;
using settings::Legend;
using settings::OutlinePath;
using settings::Settings;
using settings::SettingsKeyframe;
using settings::SettingsPoint;
using settings::SettingsPolyline;
using settings::WriteFrameView;
using settings::WritePreview;

Settings SettingsOf(const lottie::Conversion& conversion) {
  const lottie::ConversionReport& report = conversion.report();
  Settings settings;
  settings.maskWidth = report.composition.width;
  settings.maskHeight = report.composition.height;
  std::vector<NormalisedPoint> outline;
  for (std::size_t t = 0; t < report.tools.size(); ++t) {
    const lottie::ToolReport& tool = report.tools[t];
    SettingsPolyline polyline{tool.tool + "Polyline", {}};
    for (const int32_t frame : tool.frames) {
      SettingsKeyframe key;
      key.frame = frame;
      key.closed = tool.closed;
      polyline.keyframes.push_back(std::move(key));
    }
    // A tool with no frames adds no polyline, so settings.polylines can be shorter than
    // report.tools.
    if (polyline.keyframes.empty()) continue;
    // Keyframe 0's outline is fetched only for its size: that point count sets how many keyframes
    // DrawnKeyframes lets hold points.
    conversion.Outline(t, 0, outline);
    const std::vector<std::size_t> drawn =
        DrawnKeyframes(polyline.keyframes.size(), outline.size(), report.tools.size());
    // The entries are indices into polyline.keyframes; every other keyframe keeps only its frame
    // and closed flag.
    for (const std::size_t entry : drawn) {
      conversion.Outline(t, entry, outline);
      std::vector<SettingsPoint>& points = polyline.keyframes[entry].points;
      points.reserve(outline.size());
      // Points are copied unrounded, as position, left handle and right handle.
      for (const NormalisedPoint& p : outline) points.push_back({p.X, p.Y, p.LX, p.LY, p.RX, p.RY});
    }
    settings.polylines.push_back(std::move(polyline));
  }
  return settings;
}

std::vector<std::string> WriteConversionPreview(std::ostream& out,
                                                const lottie::Conversion& conversion,
                                                Legend legend) {
  return WritePreview(out, SettingsOf(conversion), legend);
}

namespace {

SettingsKeyframe OutlineOf(const std::vector<NormalisedPoint>& points, bool closed) {
  SettingsKeyframe outline;
  outline.closed = closed;
  outline.points.reserve(points.size());
  for (const NormalisedPoint& p : points)
    outline.points.push_back({p.X, p.Y, p.LX, p.LY, p.RX, p.RY});
  return outline;
}

}  // namespace

std::vector<FrameOutline> FrameOutlines(const lottie::Conversion& conversion, double frame) {
  const std::vector<lottie::ToolAtFrame> tools = lottie::AtFrame(conversion, frame);
  std::vector<FrameOutline> outlines;
  for (std::size_t t = 0; t < tools.size(); ++t) {
    // Names come from report.tools at the same index t, so the two lists are read in step.
    const std::string& name = conversion.report().tools[t].tool;
    // Each tool yields two outlines with the same closed flag, Fusion then host; WriteFrameView
    // dashes the one whose kind is "host".
    outlines.push_back({name, "fusion", OutlineOf(tools[t].fusion, tools[t].closed)});
    outlines.push_back({name, "host", OutlineOf(tools[t].host, tools[t].closed)});
  }
  return outlines;
}

void WriteConversionFrame(std::ostream& out, const lottie::Conversion& conversion, double frame) {
  const lottie::CompositionReport& comp = conversion.report().composition;
  WriteFrameView(out, comp.width, comp.height, frame, FrameOutlines(conversion, frame));
}

std::string FramePathsJson(const lottie::Conversion& conversion, double frame) {
  const lottie::CompositionReport& comp = conversion.report().composition;
  std::vector<std::array<std::string, 3>> paths;
  for (const FrameOutline& outline : FrameOutlines(conversion, frame)) {
    paths.push_back(
        {outline.tool, outline.kind, OutlinePath(outline.outline, comp.width, comp.height)});
  }
  return lottie::PathsJson(paths);
}

}  // namespace tarnwick::lottieview
