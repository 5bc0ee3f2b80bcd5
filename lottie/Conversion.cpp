#include "lottie/Conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>

#include "export/ExportWriter.h"
#include "lottie/Placement.h"
#include "lottie/ToolNames.h"
#include "platform/Win32.h"

namespace tarnwick::lottie {

namespace {

// The least a keyframe entry and a point line add to the text, to refuse an
// export past the ceiling before any of it is computed.
constexpr std::size_t kLeastPointLine = 80;
constexpr std::size_t kLeastEntry = 200;
constexpr std::size_t kLeastTool = 1200;

struct Entry {
  int32_t frame;  // as written: after the previous entry's
  double time;    // where the geometry is evaluated
};

}  // namespace

struct Conversion::Tool {
  const Layer* layer;
  const Mask* mask;
  std::size_t maskIndex;
  uint32_t number;         // in the whole composition's export, whatever is chosen
  std::string name;        // as written
  std::string effectMask;  // the tool before it in its layer's chain, if any
  std::vector<Entry> entries;
  MaskInputs inputs;  // its level keys, when keyed, are levelKeys
  std::vector<SplineKey> levelKeys;
  bool moves;
};

namespace {

using PlannedTool = Conversion::Tool;

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string Describe(const CompositionChoice& choice) {
  return (choice.id.empty() ? std::string("the main composition") : choice.id) +
         (choice.name.empty() ? "" : " " + Quoted(choice.name)) + " (" +
         std::to_string(choice.masks) + (choice.masks == 1 ? " mask)" : " masks)");
}

}  // namespace

const Composition& FindComposition(const LottieFile& file, const std::string& wanted,
                                   const std::string& source) {
  if (wanted.empty()) return file.main;
  for (const Composition& comp : file.precompositions) {
    if (comp.id == wanted) return comp;
  }
  for (const Composition& comp : file.precompositions) {
    if (comp.name == wanted) return comp;
  }
  std::string known;
  for (const Composition& comp : file.precompositions) {
    known += (known.empty() ? "" : ", ") + comp.id +
             (comp.name.empty() ? std::string() : " " + Quoted(comp.name));
  }
  throw LottieError(source + ": --comp " + wanted + " names no precomposition" +
                    (known.empty() ? "; the file has none" : "; it has " + known));
}

namespace {

bool Moves(const Property& property) {
  const std::vector<Keyframe>& keys = property.keys();
  for (std::size_t k = 1; k < keys.size(); ++k) {
    if (keys[k].start != keys.front().start || !keys[k - 1].end.empty()) return true;
  }
  return false;
}

// Whether anything that places the layer changes with time.
bool ChainMoves(const std::vector<const Layer*>& chain) {
  for (const Layer* link : chain) {
    for (const Property* property : link->transform.Placing()) {
      if (Moves(*property)) return true;
    }
  }
  return false;
}

// The host's mask modes as Fusion's paint modes, by the manual's words for
// each: Add "adds to the input mask's values"; Multiply keeps the overlap;
// Maximum and Minimum are lighten and darken; Invert "inverts the areas of
// the input mask covered by the new mask"; Ignore "discards the new mask".
const char* PaintMode(char mode) {
  switch (mode) {
    case 's':
      return "Subtract";
    case 'i':
      return "Multiply";
    case 'l':
      return "Maximum";
    case 'd':
      return "Minimum";
    case 'f':
      return "Invert";
    case 'n':
      return "Ignore";
    default:
      return "Add";
  }
}

bool KnownMode(char mode) {
  return std::string_view("asildfn").find(mode) != std::string_view::npos;
}

// The mode that counts in the layer's matte: an open path makes no
// transparency in the host, as a None mask.
char ChainMode(const Mask& mask) {
  return mask.closed ? mask.mode : 'n';
}

void NoteOnce(const std::string& line, std::vector<std::string>& notes,
              std::set<std::string>& said) {
  if (said.insert(line).second) notes.push_back(line);
}

std::string LayerPlace(const Layer& layer) {
  return "layer " + std::to_string(layer.position) + " " + Quoted(layer.name);
}

// What the text cannot say about one mask, each once per file.
void NoteNotCarried(const Composition& comp, const Layer& layer, std::size_t maskIndex,
                    std::vector<std::string>& notes, std::set<std::string>& said) {
  const Mask& mask = layer.masks[maskIndex];
  const std::string place =
      LayerPlace(layer) + ", mask " + std::to_string(maskIndex) + " " + Quoted(mask.name) + ": ";
  const auto note = [&](const std::string& line) { NoteOnce(line, notes, said); };
  const std::vector<double> expansion = mask.expansion.At(comp.firstFrame);
  if (mask.expansion.Animated() || (!expansion.empty() && expansion[0] != 0.0)) {
    note(place + "an expansion other than 0");
  }
  if (!KnownMode(mask.mode)) {
    note(place + "the mode \"" + std::string(1, mask.mode) + "\" (written as add)");
  }
  if (!mask.closed) note(place + "an open path (no transparency in the host: written as Ignore)");
  if (mask.outline.CountChanges()) {
    note(place + "a vertex count that changes between keys (each key split to " +
         std::to_string(mask.outline.VertexCount()) +
         " points; how the host moves between them is not in the file)");
  }
  if (mask.outline.HasExpression())
    note(place + "an expression on the outline (its keys are used)");
  if (mask.opacity.HasExpression() || mask.expansion.HasExpression()) {
    note(place + "an expression on its opacity or expansion");
  }
  for (const Layer* link : Chain(comp, layer)) {
    for (const Property* property : link->transform.Placing()) {
      if (property->HasExpression()) {
        note(LayerPlace(*link) + ": an expression on its transform (its keys are used)");
      }
    }
    if (link->threeD) note(LayerPlace(*link) + ": 3D, placed by its x and y without a camera");
  }
}

// The frames a mask is written on: one entry per outline key (or one for a
// static outline), or every whole frame over which it or its layers move.
std::vector<Entry> PlanEntries(const Composition& comp, const Layer& layer, const Mask& mask,
                               bool everyFrame, bool chainMoves) {
  std::vector<double> times;
  for (const ShapeKeyframe& key : mask.outline.keys()) times.push_back(key.time);
  if (times.empty()) times.push_back(comp.firstFrame);
  const bool outlineMoves = mask.outline.keys().size() > 1;
  if (everyFrame && (chainMoves || outlineMoves)) {
    std::vector<int32_t> ends;
    ends.reserve(times.size());
    for (const double time : times) ends.push_back(RoundFrame(time));
    if (mask.outline.keys().empty()) ends.clear();
    for (const Layer* link : Chain(comp, layer)) {
      for (const Property* property : link->transform.Placing()) {
        if (!Moves(*property)) continue;
        for (const Keyframe& key : property->keys()) ends.push_back(RoundFrame(key.time));
      }
    }
    const auto [low, high] = std::minmax_element(ends.begin(), ends.end());
    const auto frames = static_cast<std::size_t>(int64_t{*high} - *low + 1);
    if (frames > kTextCeiling / kLeastEntry) {
      throw LottieError("the text would pass the 1 GiB it may hold: " + LayerPlace(layer) +
                        " moves over " + std::to_string(frames) + " frames");
    }
    times.clear();
    for (int64_t frame = *low; frame <= *high; ++frame) times.push_back(static_cast<double>(frame));
  }
  std::vector<Entry> entries;
  int32_t previous = 0;
  for (std::size_t j = 0; j < times.size(); ++j) {
    const int32_t frame = RoundFrame(times[j]);
    previous = j == 0 ? frame : DistinctFrameNumber(frame, previous);
    entries.push_back(Entry{previous, times[j]});
  }
  return entries;
}

Point2 XY(const std::vector<double>& values) {
  return Point2{values.size() > 0 ? values[0] : 0.0, values.size() > 1 ? values[1] : 0.0};
}

// Where an entry's outline is placed: the layer's anchor, position and
// whole matrix at the entry's time.
KeyframeEntry PlacementAt(const Composition& comp, const PlannedTool& tool, const Entry& entry,
                          std::size_t vertices) {
  KeyframeEntry keyframe;
  keyframe.segmentCount = static_cast<int32_t>(vertices);
  keyframe.anchor = XY(tool.layer->transform.anchor.At(entry.time));
  const std::array<double, 3> position = PositionAt(tool.layer->transform, entry.time);
  keyframe.position = Point2{position[0], position[1]};
  keyframe.toWorld = ChainMatrix(comp, *tool.layer, entry.time);
  return keyframe;
}

// Point k of an outline with its handles' ends, as the host gives a vertex.
PathVertex VertexOf(const ShapeView& shape, std::size_t k) {
  const double x = shape.vertices[2 * k];
  const double y = shape.vertices[2 * k + 1];
  return PathVertex{x,
                    y,
                    x + shape.inTangents[2 * k],
                    y + shape.inTangents[2 * k + 1],
                    x + shape.outTangents[2 * k],
                    y + shape.outTangents[2 * k + 1]};
}

void WriteTool(ExportWriter& writer, const Composition& comp, const PlannedTool& tool,
               uint32_t index) {
  SelectedMask selected;
  selected.entryCount = static_cast<int32_t>(tool.entries.size());
  MaskInputs inputs = tool.inputs;
  inputs.name = tool.name;
  inputs.effectMask = tool.effectMask;
  if (!tool.levelKeys.empty()) inputs.levelKeys = &tool.levelKeys;
  writer.BeginMask(index, selected, inputs);
  Shape scratch;
  for (std::size_t j = 0; j < tool.entries.size(); ++j) {
    const Entry& entry = tool.entries[j];
    const ShapeView shape = tool.mask->outline.At(entry.time, scratch);
    const std::optional<int32_t> next = j + 1 < tool.entries.size()
                                            ? std::optional<int32_t>(tool.entries[j + 1].frame)
                                            : std::nullopt;
    writer.BeginKeyframeOnFrame(static_cast<int32_t>(j), entry.frame,
                                PlacementAt(comp, tool, entry, shape.size()), next);
    const std::size_t count = shape.size();
    for (std::size_t k = 0; k < count; ++k) writer.Point(VertexOf(shape, k), k + 1 == count);
    writer.EndKeyframe(static_cast<int32_t>(j));
  }
  writer.EndMask(index);
}

// How a mask joins its layer's chain. The host starts the matte from
// nothing, or from the whole layer when the first mask that counts
// subtracts or intersects: so that first tool takes no mode and is inverted
// when its mask is inverted or subtracts, not both; later tools carry their
// mode and their own inversion.
MaskInputs LinkInputs(const Mask& mask, bool counted) {
  MaskInputs inputs;
  inputs.closed = mask.closed;
  const char mode = ChainMode(mask);
  if (mode == 'n') {
    inputs.paintMode = PaintMode('n');
  } else if (!counted) {
    inputs.invert = mask.inverted != (mode == 's');
  } else {
    inputs.invert = mask.inverted;
    inputs.paintMode = PaintMode(mode);
  }
  return inputs;
}

double FirstOf(const std::vector<double>& values) {
  return values.empty() ? 0.0 : values.front();
}

// Keyed opacity as a Level spline: a key on each opacity key's frame, the
// host's easing as Fusion's handles on the same cubic, hold keys held.
std::vector<SplineKey> LevelKeys(const Property& opacity) {
  const std::vector<Keyframe>& keys = opacity.keys();
  std::vector<SplineKey> levels(keys.size());
  int32_t previous = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const int32_t frame = RoundFrame(keys[k].time);
    previous = k == 0 ? frame : DistinctFrameNumber(frame, previous);
    levels[k].frame = previous;
    levels[k].value = FirstOf(opacity.At(keys[k].time)) / 100.0;
  }
  for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
    const Keyframe& key = keys[k];
    if (key.hold) {
      levels[k].stepOut = true;
      continue;
    }
    const double t0 = levels[k].frame;
    const double span = levels[k + 1].frame - t0;
    const double v0 = levels[k].value;
    const double change = (key.end.empty() ? levels[k + 1].value : FirstOf(key.end) / 100.0) - v0;
    const auto handle = [&](const std::vector<double>& x, const std::vector<double>& y,
                            double fallback) {
      const double hx = std::clamp(x.empty() ? fallback : x.front(), 0.0, 1.0);
      const double hy = y.empty() ? fallback : y.front();
      return std::array<double, 2>{t0 + hx * span, v0 + hy * change};
    };
    levels[k].right = handle(key.easing.outX, key.easing.outY, 0.0);
    levels[k + 1].left = handle(key.easing.inX, key.easing.inY, 1.0);
  }
  return levels;
}

// The mask's opacity as the tool's Level: a value, or a spline of its own.
void PlanLevel(const Mask& mask, MaskInputs& inputs, std::vector<SplineKey>& keys) {
  if (mask.opacity.Animated()) {
    keys = LevelKeys(mask.opacity);
  } else {
    inputs.level = FirstOf(mask.opacity.At(0.0)) / 100.0;
  }
}

ToolReport ToolReportOf(const PlannedTool& tool) {
  ToolReport entry;
  entry.tool = tool.name;
  entry.layer = tool.layer->position;
  entry.layerInd = tool.layer->ind;
  entry.layerName = tool.layer->name;
  entry.mask = tool.maskIndex;
  entry.maskName = tool.mask->name;
  for (const Entry& e : tool.entries) entry.frames.push_back(e.frame);
  entry.movesBetweenKeys = tool.moves;
  entry.closed = tool.mask->closed;
  return entry;
}

// Every mask's tool name in the whole composition's order, so a mask is
// named alike whatever else is chosen: after its layer and mask, or its
// kind's and its number.
std::vector<std::string> NamesOf(const Composition& comp, const ConversionOptions& options) {
  std::vector<std::string> names;
  ToolNames named;
  for (const Layer& layer : comp.layers) {
    for (std::size_t m = 0; m < layer.masks.size(); ++m) {
      names.push_back(options.names ? named.Next(layer.name, layer.position, layer.masks[m].name, m)
                                    : ToolKindName(options.tool) + std::to_string(names.size()));
    }
  }
  return names;
}

std::string CompositionName(const Composition& comp) {
  return comp.id.empty() ? std::string("the main composition") : "precomposition " + comp.id;
}

// Hands the finished text to the sink and frees its block.
void Deliver(HGLOBAL block, const TextSink& sink) {
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  if (bytes != nullptr) {
    const std::size_t size = GlobalSize(block);
    sink(bytes, size > 0 ? size - 1 : 0);  // without the NUL the clipboard takes
    GlobalUnlock(block);
  }
  GlobalFree(block);
  if (bytes == nullptr) throw std::bad_alloc();
}

}  // namespace

MaskTool ToolNamed(std::string_view name) {
  return name == "bspline" ? MaskTool::kBSpline : MaskTool::kPolygon;
}

int32_t RoundFrame(double frame) {
  const double rounded = std::floor(frame + 0.5);
  if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) {
    throw LottieError("a key at frame " + std::to_string(frame) +
                      ", beyond the frames the text can key");
  }
  return static_cast<int32_t>(rounded);
}

std::vector<CompositionChoice> CompositionChoices(const LottieFile& file) {
  std::vector<CompositionChoice> choices{{"", file.main.name, file.main.MaskCount()}};
  for (const Composition& comp : file.precompositions) {
    if (comp.MaskCount() > 0) choices.push_back({comp.id, comp.name, comp.MaskCount()});
  }
  return choices;
}

Conversion::Conversion(const LottieFile& file, const ConversionOptions& options,
                       const std::string& source)
    : comp_(&FindComposition(file, options.composition, source)), tool_(options.tool) {
  const Composition& comp = *comp_;
  report_.composition = {comp.id,       comp.name,      comp.width,
                         comp.height,   file.frameRate, comp.id.empty() ? comp.firstFrame : 0.0,
                         comp.lastFrame};
  if (!comp.problem.empty()) throw LottieError(source + ": " + comp.problem);
  if (comp.MaskCount() == 0) {
    std::string with;
    for (const CompositionChoice& choice : CompositionChoices(file)) {
      if (choice.masks > 0) with += (with.empty() ? "" : ", ") + Describe(choice);
    }
    const std::string which =
        comp.id.empty() ? std::string("the main composition") : "precomposition " + comp.id;
    throw NoMasksError(source + ": " + which + (comp.name.empty() ? "" : " " + Quoted(comp.name)) +
                       " has no mask; " +
                       (with.empty() ? "no composition of the file has one"
                                     : "the compositions with masks: " + with));
  }
  try {
    const std::vector<std::vector<bool>> chosen =
        ChooseMasks(comp, options.selection, CompositionName(comp));
    const std::vector<std::string> names = NamesOf(comp, options);
    std::size_t least = 0;
    uint32_t number = 0;
    for (const Layer& layer : comp.layers) {
      PlanLayer(comp, layer, chosen[layer.position], names, number, options, least);
      number += static_cast<uint32_t>(layer.masks.size());
    }
    totalMasks_ = number;
  } catch (const LottieError& error) {
    throw LottieError(source + ": " + error.what());
  }
  if (tools_.empty()) throw NoMasksError(source + ": no mask is chosen");
}

// The layer's masks as a chain of tools, each taking the one before as its
// effect mask, so the last puts out the layer's matte.
void Conversion::PlanLayer(const Composition& comp, const Layer& layer,
                           const std::vector<bool>& chosen, const std::vector<std::string>& names,
                           uint32_t firstNumber, const ConversionOptions& options,
                           std::size_t& least) {
  const bool moves = ChainMoves(Chain(comp, layer));
  const std::size_t firstTool = tools_.size();
  bool counted = false;  // whether a chosen mask before this one counts in the matte
  for (std::size_t m = 0; m < layer.masks.size(); ++m) {
    if (!chosen[m]) continue;
    const Mask& mask = layer.masks[m];
    const uint32_t number = firstNumber + static_cast<uint32_t>(m);
    const bool linked = tools_.size() > firstTool;
    PlannedTool tool{&layer,
                     &mask,
                     m,
                     number,
                     names[number],
                     linked ? tools_.back().name : std::string(),
                     PlanEntries(comp, layer, mask, options.everyFrame, moves),
                     LinkInputs(mask, counted),
                     {},
                     moves};
    counted = counted || ChainMode(mask) != 'n';
    if (ChainMode(mask) != 'n') PlanLevel(mask, tool.inputs, tool.levelKeys);
    NoteNotCarried(comp, layer, m, report_.notCarried, said_);
    if (mask.inverted && linked && ChainMode(mask) != 'n') {
      NoteOnce(LayerPlace(layer) + ", mask " + std::to_string(m) + " " + Quoted(mask.name) +
                   ": inverted after the layer's first mask (Fusion's manual does not say "
                   "whether a chained tool's Invert inverts its own shape or the matte)",
               report_.notCarried, said_);
    }
    const std::size_t vertices = mask.outline.VertexCount();
    report_.pointLines += tool.entries.size() * vertices;
    least += kLeastTool + tool.entries.size() * (kLeastEntry + vertices * kLeastPointLine);
    if (least > kTextCeiling) throw LottieError("the text would pass the 1 GiB it may hold");
    report_.tools.push_back(ToolReportOf(tool));
    tools_.push_back(std::move(tool));
  }
  if (tools_.size() > firstTool) report_.mattes.push_back({layer.position, tools_.back().name});
}

Conversion::~Conversion() = default;

std::array<double, 2> Conversion::KeySpan(std::size_t tool) const {
  const Tool& planned = tools_[tool];
  std::array<double, 2> span{planned.entries.front().time, planned.entries.front().time};
  const auto take = [&span](double time) {
    span = {std::min(span[0], time), std::max(span[1], time)};
  };
  for (const Entry& entry : planned.entries) take(static_cast<double>(entry.frame));
  for (const ShapeKeyframe& key : planned.mask->outline.keys()) take(key.time);
  for (const Layer* link : Chain(*comp_, *planned.layer)) {
    for (const Property* property : link->transform.Placing()) {
      for (const Keyframe& key : property->keys()) take(key.time);
    }
  }
  return span;
}

bool Conversion::MayDrift(std::size_t tool) const {
  const Tool& planned = tools_[tool];
  if (planned.moves) return true;
  const std::vector<ShapeKeyframe>& keys = planned.mask->outline.keys();
  for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
    const Easing& easing = keys[k].easing;
    // The outline eases by its first dimension's curve; a straight one is
    // Fusion's own linear move.
    const bool straight = easing.outX[0] == easing.outY[0] && easing.inX[0] == easing.inY[0];
    if (keys[k].hold || !straight || keys[k].time != std::floor(keys[k].time)) return true;
  }
  return false;
}

void Conversion::Outline(std::size_t tool, std::size_t entry,
                         std::vector<NormalisedPoint>& points) const {
  OutlineAt(tool, tools_[tool].entries[entry].time, points);
}

void Conversion::OutlineAt(std::size_t tool, double frame,
                           std::vector<NormalisedPoint>& points) const {
  const Tool& planned = tools_[tool];
  Shape scratch;
  const ShapeView shape = planned.mask->outline.At(frame, scratch);
  const KeyframeEntry placed = PlacementAt(*comp_, planned, Entry{0, frame}, shape.size());
  points.clear();
  for (std::size_t k = 0; k < shape.size(); ++k) {
    points.push_back(ConvertVertex(VertexOf(shape, k), placed.anchor, placed.position,
                                   placed.toWorld, static_cast<double>(comp_->width),
                                   static_cast<double>(comp_->height)));
  }
}

void Conversion::Write(const TextSink& sink, const Progress& progress) const {
  Selection selection;
  selection.itemCount = totalMasks_;
  selection.width = comp_->width;
  selection.height = comp_->height;
  ExportWriter writer(selection, kTextCeiling, tool_);
  const double lines = static_cast<double>(std::max<std::size_t>(report_.pointLines, 1));
  std::size_t written = 0;
  // Each tool's text goes on as it is written, so the whole text is never
  // held: one tool's room serves them all.
  for (const Tool& tool : tools_) {
    WriteTool(writer, *comp_, tool, tool.number);
    writer.Drain([&](std::string_view piece) { sink(piece.data(), piece.size()); });
    written += tool.entries.size() * tool.mask->outline.VertexCount();
    if (progress) progress(static_cast<double>(written) / lines);
  }
  Deliver(writer.Finish(), sink);
}

}  // namespace tarnwick::lottie
