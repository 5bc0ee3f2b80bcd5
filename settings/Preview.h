// A picture of the settings text: what Fusion will draw for each keyframe of
// each polyline, as SVG.
#ifndef TARNWICK_SETTINGS_PREVIEW_H
#define TARNWICK_SETTINGS_PREVIEW_H

#include <ostream>
#include <string>
#include <vector>

#include "settings/SettingsReader.h"

namespace tarnwick::settings {

// At most this many keyframes of one tool are drawn: the first, the last and
// evenly spaced ones between.
constexpr std::size_t kMaxDrawnKeyframes = 200;
// And at most about this many points in all (the share of each polyline,
// never fewer than its first and last keyframe), so a picture of a million
// point lines stays one a browser draws at once.
constexpr std::size_t kMaxDrawnPoints = 16000;

// Which keyframes of a polyline are drawn, by index: all, or the first, the
// last and evenly spaced ones between, within kMaxDrawnKeyframes and the
// polyline's share of kMaxDrawnPoints among `polylines`.
std::vector<std::size_t> DrawnKeyframes(std::size_t keyframes, std::size_t pointsPerKeyframe,
                                        std::size_t polylines);

// An outline's path data on a frame of width x height pixels, as the
// picture draws it; empty when a number of it is not finite.
std::string OutlinePath(const SettingsKeyframe& outline, double width, double height);

// One outline of a frame view: a tool's as Fusion moves it, or where the
// host draws it (`kind` "fusion" or "host").
struct FrameOutline {
  std::string tool;
  std::string kind;
  SettingsKeyframe outline;
};

// A picture of one frame: the composition's frame, each tool's outline as
// Fusion will move it (solid) and where the host draws it (dashed), each a
// path with data-tool, data-frame and data-kind, in the frame's pixels.
void WriteFrameView(std::ostream& out, double width, double height, double frame,
                    const std::vector<FrameOutline>& outlines);

// "%.3f", as the picture writes its numbers.
std::string PreviewNumber(double v);

// Where the legend goes: in the picture, in a column right of the frame;
// or left to the caller (the page sets it as text beside the picture, where
// it reads at any size of the frame).
enum class Legend { kInPicture, kApart };

// Writes an SVG of the settings: the frame, one path per drawable keyframe
// (data-tool and data-frame name it), vertex marks and handles, and the
// legend. Returns the legend's lines: one per polyline, then the notes.
std::vector<std::string> WritePreview(std::ostream& out, const Settings& settings,
                                      Legend legend = Legend::kInPicture);

}  // namespace tarnwick::settings

#endif
