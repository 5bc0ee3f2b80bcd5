#include "fusion/SettingsText.h"

#include <cstring>

#include "fusion/NumberFormat.h"

// The text is a published format: Fusion reads it, and the tools and kept
// files of the people who use it compare against it byte for byte. What
// looks like a slip in it is part of the format and stays exactly as it is:
// - "OutputSize" starts its line without tabs;
// - a keyframe's head ends "Value = Polyline  {", two blanks before "{";
// - a keyframe's head is at four tabs and its lines at six, none at five;
// - a point is "{ X= x, Y= y, LX =lx, LY =ly, RX=rx, RY=ry}": a blank after
//   "X=" and "Y=", before "=" for the left handle, none for the right;
// - "ActiveTool" is always "BSpline1", whichever tools the text holds.
// Changing any of it would break every comparison downstream, so each stays
// until a new format is published.

namespace tarnwick {

namespace {

#define CRLF "\r\n"

// Writes a line that carries numbers at a given place, piece by piece.
class LineWriter {
 public:
  explicit LineWriter(char* out) : start_(out), cursor_(out) {}

  template <std::size_t N>
  LineWriter& Text(const char (&literal)[N]) {
    std::memcpy(cursor_, literal, N - 1);
    cursor_ += N - 1;
    return *this;
  }
  LineWriter& Chars(std::string_view text) {
    std::memcpy(cursor_, text.data(), text.size());
    cursor_ += text.size();
    return *this;
  }
  LineWriter& General(double value) {
    cursor_ += FormatGeneral15(value, cursor_);
    return *this;
  }
  // ", LH = { frame, value }": a spline key's handle as Fusion writes it.
  template <std::size_t N>
  LineWriter& Handle(const char (&label)[N], double frame, double value) {
    return Text(label).General(frame).Text(", ").General(value).Text(" }");
  }
  LineWriter& Integer(int64_t value) {
    cursor_ += FormatInteger(value, cursor_);
    return *this;
  }
  template <std::size_t N>
  LineWriter& Fixed6Pair(double first, const char (&between)[N], double second) {
    cursor_ += FormatFixed6Pair(first, between, second, cursor_);
    return *this;
  }
  // The end of a list entry: a comma unless it is the last.
  LineWriter& Separator(bool last) { return last ? Text(CRLF) : Text("," CRLF); }
  std::size_t length() const { return static_cast<std::size_t>(cursor_ - start_); }

 private:
  char* start_;
  char* cursor_;
};

// More than any line the writers make: the longest, a point line of six
// numbers of the largest magnitude, is about 2,000 characters.
constexpr std::size_t kLineRoom = 4096;

// A line that might not fit the text's room is written aside and appended,
// which grows the text; out of line, so the common case keeps no room for it.
template <typename Write>
__attribute__((noinline)) void AppendLineGrowing(TextBuffer& text, Write write) {
  char chars[kLineRoom];
  LineWriter line(chars);
  write(line);
  text.Append(chars, line.length());
}

// Writes a line straight into the text's room when it surely fits.
template <typename Write>
void AppendLine(TextBuffer& text, Write write) {
  if (text.spare() < kLineRoom) {
    AppendLineGrowing(text, write);
    return;
  }
  LineWriter line(text.end());
  write(line);
  text.Extend(line.length());
}

template <std::size_t N>
void AppendText(TextBuffer& text, const char (&literal)[N]) {
  text.Append(literal, N - 1);
}

// What tells the two mask tools apart in the text; the rest of a tool is
// written alike for both.
struct ToolFormat {
  const char* kind;       // the tool's name before its number
  const char* type;       // " = BSplineMask {"
  const char* head;       // from the draw modes to the output size
  const char* polyline2;  // the second, disabled polyline input
  const char* spline;     // the polyline spline's colour, to its keys
};

// The module's tool, its text as published (the output size line without
// its tabs included).
constexpr ToolFormat kBSplineFormat = {
    "BSpline", " = BSplineMask {" CRLF,
    "\t\t\tDrawMode = \"ClickAppend\"," CRLF "\t\t\tDrawMode2 = \"InsertAndModify\"," CRLF
    "\t\t\tCtrlWZoom = false," CRLF "\t\t\tInputs = {" CRLF
    "OutputSize = Input { Value = FuID { \"Custom\" }, }," CRLF,
    "\t\t\t\tPolyline2 = Input {" CRLF "\t\t\t\t\tValue = BSplinePolyline {" CRLF
    "\t\t\t\t\t\tOrder = 4," CRLF "\t\t\t\t\t\tType = \"Tensioned\"," CRLF
    "\t\t\t\t\t\tKnots = { }" CRLF "\t\t\t\t\t}," CRLF "\t\t\t\t\tDisabled = true," CRLF
    "\t\t\t\t}," CRLF,
    "\t\t\tSplineColor = { Red = 255, Green = 255, Blue = 0 }," CRLF "\t\t\tNameSet = true," CRLF
    "\t\t\tKeyFrames = {" CRLF};

// Fusion's Polygon tool, as its own saved files hold one.
constexpr ToolFormat kPolygonFormat = {
    "Polygon", " = PolylineMask {" CRLF,
    "\t\t\tDrawMode = \"InsertAndModify\"," CRLF "\t\t\tDrawMode2 = \"InsertAndModify\"," CRLF
    "\t\t\tInputs = {" CRLF "\t\t\t\tOutputSize = Input { Value = FuID { \"Custom\" }, }," CRLF,
    "\t\t\t\tPolyline2 = Input {" CRLF "\t\t\t\t\tValue = Polyline {" CRLF "\t\t\t\t\t}," CRLF
    "\t\t\t\t\tDisabled = true," CRLF "\t\t\t\t}," CRLF,
    "\t\t\tSplineColor = { Red = 173, Green = 255, Blue = 47 }," CRLF "\t\t\tNameSet = true," CRLF
    "\t\t\tKeyFrames = {" CRLF};

const ToolFormat& FormatOf(MaskTool tool) {
  return tool == MaskTool::kPolygon ? kPolygonFormat : kBSplineFormat;
}

void AppendChars(TextBuffer& text, const char* chars) {
  text.Append(chars, std::strlen(chars));
}

// A tool's name: its own, or its kind's with its number.
struct ToolLabel {
  const char* kind;
  int64_t index;
  std::string_view name;
};

ToolLabel LabelOf(MaskTool tool, int64_t index, std::string_view name) {
  return {FormatOf(tool).kind, index, name};
}

LineWriter& WriteLabel(LineWriter& line, const ToolLabel& label) {
  return label.name.empty() ? line.Chars(label.kind).Integer(label.index)
                            : line.Chars(label.name.substr(0, kMostNameLength));
}

// The mask's size in pixels, square pixels, and no clipping to the frame.
void AppendSizeInputs(TextBuffer& text, int32_t width, int32_t height) {
  AppendLine(text, [&](LineWriter& line) {
    line.Text("\t\t\t\tMaskWidth = Input { Value = ").Integer(width).Text(", }," CRLF);
  });
  AppendLine(text, [&](LineWriter& line) {
    line.Text("\t\t\t\tMaskHeight = Input { Value = ").Integer(height).Text(", }," CRLF);
  });
  AppendText(text, "\t\t\t\tPixelAspect = Input { Value = { 1, 1 }, }," CRLF
                   "\t\t\t\tClippingMode = Input { Value = FuID { \"None\" }, }," CRLF);
}

// Level, Invert and PaintMode, each only when not Fusion's default.
void AppendModeInputs(TextBuffer& text, const ToolLabel& label, const MaskInputs& inputs) {
  if (inputs.levelKeys != nullptr) {
    AppendLine(text, [&](LineWriter& line) {
      WriteLabel(line.Text("\t\t\t\tLevel = Input { SourceOp = \""), label)
          .Text("Level\", Source = \"Value\", }," CRLF);
    });
  } else if (inputs.level != 1.0) {
    AppendLine(text, [&](LineWriter& line) {
      line.Text("\t\t\t\tLevel = Input { Value = ").General(inputs.level).Text(", }," CRLF);
    });
  }
  if (inputs.invert) AppendText(text, "\t\t\t\tInvert = Input { Value = 1, }," CRLF);
  if (inputs.paintMode != nullptr) {
    AppendText(text, "\t\t\t\tPaintMode = Input { Value = FuID { \"");
    text.Append(inputs.paintMode, std::strlen(inputs.paintMode));
    AppendText(text, "\" }, }," CRLF);
  }
}

void AppendPolylineSource(TextBuffer& text, const ToolLabel& label) {
  AppendText(text, "\t\t\t\tPolyline = Input {" CRLF);
  AppendLine(text, [&](LineWriter& line) {
    WriteLabel(line.Text("\t\t\t\t\tSourceOp = \""), label).Text("Polyline\"," CRLF);
  });
  AppendText(text, "\t\t\t\t\tSource = \"Value\"," CRLF "\t\t\t\t}," CRLF);
}

// The effect mask, the end of the inputs, the tool's place in the flow and
// the head of its polyline's spline.
void AppendToolEnd(TextBuffer& text, const ToolLabel& label, const MaskInputs& inputs) {
  if (!inputs.effectMask.empty()) {
    AppendText(text, "\t\t\t\tEffectMask = Input {" CRLF);
    AppendLine(text, [&](LineWriter& line) {
      line.Text("\t\t\t\t\tSourceOp = \"")
          .Chars(inputs.effectMask.substr(0, kMostNameLength))
          .Text("\"," CRLF);
    });
    AppendText(text, "\t\t\t\t\tSource = \"Mask\"," CRLF "\t\t\t\t}," CRLF);
  }
  AppendText(text, "\t\t\t}," CRLF);
  AppendLine(text, [&](LineWriter& line) {
    line.Text("\t\t\tViewInfo = OperatorInfo { Pos = { 522, ")
        .Integer(label.index * 10 + 100)
        .Text(" } }," CRLF);
  });
  AppendText(text, "\t\t}," CRLF);
  AppendLine(text, [&](LineWriter& line) {
    WriteLabel(line.Text("\t\t"), label).Text("Polyline = BezierSpline {" CRLF);
  });
}

// A mask tool's head and the head of its polyline's spline, up to its keys.
void AppendMaskToolHead(TextBuffer& text, MaskTool tool, int64_t index, int32_t width,
                        int32_t height, const MaskInputs& inputs) {
  const ToolFormat& format = FormatOf(tool);
  const ToolLabel label = LabelOf(tool, index, inputs.name);
  AppendLine(text,
             [&](LineWriter& line) { WriteLabel(line.Text("\t\t"), label).Chars(format.type); });
  AppendChars(text, format.head);
  AppendSizeInputs(text, width, height);
  AppendModeInputs(text, label, inputs);
  AppendPolylineSource(text, label);
  AppendChars(text, format.polyline2);
  AppendToolEnd(text, label, inputs);
  AppendChars(text, format.spline);
}

}  // namespace

const char* ToolKindName(MaskTool tool) {
  return FormatOf(tool).kind;
}

void AppendDocumentHead(TextBuffer& text) {
  AppendText(text, "{" CRLF "\tTools = ordered() {" CRLF);
}

void AppendToolHead(TextBuffer& text, int64_t index, int32_t width, int32_t height,
                    const MaskInputs& inputs) {
  AppendMaskToolHead(text, MaskTool::kBSpline, index, width, height, inputs);
}

// Two blanks before "{", and the lines after it at six tabs: the format's.
void AppendKeyframeHead(TextBuffer& text, int32_t frameNumber, int32_t keyframeIndex) {
  AppendLine(text, [&](LineWriter& line) {
    line.Text("\t\t\t\t[")
        .Integer(frameNumber)
        .Text("] = { ")
        .Integer(keyframeIndex)
        .Text(
            ", RH = { 19.6666666666667, 0.333333333333333 }, Flags = { Linear = true, LockedY = "
            "true }, Value = Polyline  {" CRLF);
  });
  AppendText(text, "\t\t\t\t\t\tClosed = true," CRLF "\t\t\t\t\t\tPoints = {" CRLF);
}

// "X= ", "LX =" and "RX=": each pair spaced as the format has it.
void AppendPointLine(TextBuffer& text, const NormalisedPoint& point, bool lastOfKeyframe) {
  AppendLine(text, [&](LineWriter& line) {
    line.Text("\t\t\t\t\t\t\t{ X= ")
        .Fixed6Pair(point.X, ", Y= ", point.Y)
        .Text(", LX =")
        .Fixed6Pair(point.LX, ", LY =", point.LY)
        .Text(", RX=")
        .Fixed6Pair(point.RX, ", RY=", point.RY)
        .Text("}")
        .Separator(lastOfKeyframe);
  });
}

void AppendKeyframeTail(TextBuffer& text, bool lastOfMask) {
  AppendText(text, "\t\t\t\t\t\t}," CRLF "\t\t\t\t\t\tOrder = 4," CRLF
                   "\t\t\t\t\t\tType = \"Tensioned\"," CRLF);
  if (lastOfMask) {
    AppendText(text, "\t\t\t\t\t}}" CRLF);
  } else {
    AppendText(text, "\t\t\t\t\t}}," CRLF);
  }
}

void AppendToolTail(TextBuffer& text, bool lastOfCollection) {
  AppendText(text, "\t\t\t}" CRLF);
  if (lastOfCollection) {
    AppendText(text, "\t\t}" CRLF);
  } else {
    AppendText(text, "\t\t}," CRLF);
  }
}

// "BSpline1" whatever the tools are: the format's.
void AppendDocumentTail(TextBuffer& text) {
  AppendText(text, "\t}," CRLF "\tActiveTool = \"BSpline1\"" CRLF "}" CRLF);
}

void AppendPolygonToolHead(TextBuffer& text, int64_t index, int32_t width, int32_t height,
                           const MaskInputs& inputs) {
  AppendMaskToolHead(text, MaskTool::kPolygon, index, width, height, inputs);
}

void AppendPolygonKeyframeHead(TextBuffer& text, int32_t frameNumber, int32_t keyframeIndex,
                               const PolygonKeyHandles& handles, bool closed) {
  AppendLine(text, [&](LineWriter& line) {
    line.Text("\t\t\t\t[").Integer(frameNumber).Text("] = { ").Integer(keyframeIndex);
    if (handles.left) line.Handle(", LH = { ", (*handles.left)[0], (*handles.left)[1]);
    if (handles.right) line.Handle(", RH = { ", (*handles.right)[0], (*handles.right)[1]);
    line.Text(", Flags = { ");
    if (handles.linear) line.Text("Linear = true, ");
    if (handles.stepOut) line.Text("StepOut = true, ");
    line.Text("LockedY = true }, Value = Polyline {" CRLF);
  });
  if (closed) {
    AppendText(text, "\t\t\t\t\t\tClosed = true," CRLF "\t\t\t\t\t\tPoints = {" CRLF);
  } else {
    AppendText(text, "\t\t\t\t\t\tPoints = {" CRLF);
  }
}

void AppendPolygonKeyframeTail(TextBuffer& text, bool lastOfMask) {
  if (lastOfMask) {
    AppendText(text, "\t\t\t\t\t\t}" CRLF "\t\t\t\t\t}}" CRLF);
  } else {
    AppendText(text, "\t\t\t\t\t\t}" CRLF "\t\t\t\t\t}}," CRLF);
  }
}

void AppendPolygonDocumentTail(TextBuffer& text, int64_t index, std::string_view name) {
  AppendText(text, "\t}," CRLF);
  AppendLine(text, [&](LineWriter& line) {
    WriteLabel(line.Text("\tActiveTool = \""), LabelOf(MaskTool::kPolygon, index, name))
        .Text("\"" CRLF "}" CRLF);
  });
}

void AppendLevelSpline(TextBuffer& text, MaskTool tool, int64_t index, const MaskInputs& inputs) {
  AppendLine(text, [&](LineWriter& line) {
    WriteLabel(line.Text("\t\t"), LabelOf(tool, index, inputs.name))
        .Text("Level = BezierSpline {" CRLF);
  });
  const std::vector<SplineKey>& keys = *inputs.levelKeys;
  AppendText(text, "\t\t\tSplineColor = { Red = 104, Green = 144, Blue = 233 }," CRLF
                   "\t\t\tNameSet = true," CRLF "\t\t\tKeyFrames = {" CRLF);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const SplineKey& key = keys[k];
    AppendLine(text, [&](LineWriter& line) {
      line.Text("\t\t\t\t[").Integer(key.frame).Text("] = { ").General(key.value);
      if (key.left) line.Handle(", LH = { ", (*key.left)[0], (*key.left)[1]);
      if (key.right) line.Handle(", RH = { ", (*key.right)[0], (*key.right)[1]);
      if (key.stepOut) line.Text(", Flags = { StepOut = true }");
      line.Text(" }").Separator(k + 1 == keys.size());
    });
  }
  AppendText(text, "\t\t\t}" CRLF "\t\t}," CRLF);
}

#undef CRLF

}  // namespace tarnwick
