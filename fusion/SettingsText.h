// The blocks of the Fusion tool-settings text. Each appends whole lines, with
// CR LF line ends and tab indentation, to one growing text.
#ifndef TARNWICK_FUSION_SETTINGS_TEXT_H
#define TARNWICK_FUSION_SETTINGS_TEXT_H

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fusion/TextBuffer.h"
#include "fusion/VertexConversion.h"

namespace tarnwick {

void AppendDocumentHead(TextBuffer& text);
// Which of Fusion's mask tools carries each outline: the B-spline tool the
// module writes, or the Polygon tool (PolylineMask), where Fusion itself
// keeps Bezier outlines.
enum class MaskTool { kBSpline, kPolygon };

// A tool's name before its number: "BSpline", "Polygon".
const char* ToolKindName(MaskTool tool);

// A key of a number's spline as Fusion saves one: its handles in frames and
// values, none at the ends.
struct SplineKey {
  int32_t frame = 0;
  double value = 0;
  std::optional<std::array<double, 2>> left, right;
  bool stepOut = false;  // the value holds up to the next key
};

// The most characters of a tool's own name written: any line holding one
// stays within what a line may take.
constexpr std::size_t kMostNameLength = 1024;

// Mask tool inputs beyond what the export reads from the host, written only
// when they differ from Fusion's defaults: a plain mask's text stays as it is.
struct MaskInputs {
  bool invert = false;
  const char* paintMode = nullptr;  // a FuID of Fusion's paint modes; none for the default
  double level = 1.0;               // the tool's Level, when not keyed
  const std::vector<SplineKey>* levelKeys = nullptr;  // a keyed Level: its own spline
  std::string_view name;        // the tool's own; empty: its kind's and its number (BSpline3)
  std::string_view effectMask;  // the tool whose mask is this one's input; empty: none
  bool closed = true;           // a Polygon tool's outline
};

void AppendToolHead(TextBuffer& text, int64_t index, int32_t width, int32_t height,
                    const MaskInputs& inputs = MaskInputs{});
void AppendKeyframeHead(TextBuffer& text, int32_t frameNumber, int32_t keyframeIndex);
void AppendPointLine(TextBuffer& text, const NormalisedPoint& point, bool lastOfKeyframe);
void AppendKeyframeTail(TextBuffer& text, bool lastOfMask);
void AppendToolTail(TextBuffer& text, bool lastOfCollection);
void AppendDocumentTail(TextBuffer& text);

// The Polygon tool's pieces: its head (tool and spline), and a key whose
// value is its index, with the handles its caller chose (in frame and
// value), as Fusion saves a Polygon's. Its point lines are
// AppendPointLine's and its tail AppendToolTail's.
struct PolygonKeyHandles {
  std::optional<std::array<double, 2>> left, right;  // absent on the outer sides and after a step
  bool linear = true;    // every handle a third of the way to the key beside it
  bool stepOut = false;  // the outline holds up to the next key
};
void AppendPolygonToolHead(TextBuffer& text, int64_t index, int32_t width, int32_t height,
                           const MaskInputs& inputs);
void AppendPolygonKeyframeHead(TextBuffer& text, int32_t frameNumber, int32_t keyframeIndex,
                               const PolygonKeyHandles& handles, bool closed);
void AppendPolygonKeyframeTail(TextBuffer& text, bool lastOfMask);
// A tool's keyed Level, `<tool>Level = BezierSpline { ... },` before the tool.
// The document's tail naming the Polygon tool `index` (or `name`) active.
void AppendPolygonDocumentTail(TextBuffer& text, int64_t index, std::string_view name);
void AppendLevelSpline(TextBuffer& text, MaskTool tool, int64_t index, const MaskInputs& inputs);

}  // namespace tarnwick

#endif
