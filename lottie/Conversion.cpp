/*
 * Turns one composition of a parsed Lottie file into settings text in two stages. The constructor
 * finds the composition, lists every showing of a masked layer, applies the selection and the tool
 * names, then plans each chosen mask as a Tool. A Tool holds its track, key plan, chain link and
 * level keys, and the constructor fills the report as it goes, refusing an export whose least size
 * would pass the text ceiling. Write later replays the planned tools in order through one
 * SettingsWriter, passing each tool's text to the sink before the next. Track, Keys and Outline
 * take the report's tool index, because tools_ and report_.tools are pushed together. Tools keep
 * pointers into the file.
 */
#include "lottie/Conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>

#include "fusion/SettingsWriter.h"
#include "lottie/fusion/ToolInputs.h"
#include "lottie/fusion/ToolNames.h"
#include "lottie/scene/Placement.h"

namespace tarnwick::lottie {

namespace {

// The least a keyframe entry and a point line add to the text, to refuse an
// export past the ceiling before any of it is computed.
constexpr std::size_t kLeastPointLine = 80;
constexpr std::size_t kLeastEntry = 200;
// The least text for a tool's block. MostShowings also divides the ceiling by it to cap how many
// showings are listed at all.
constexpr std::size_t kLeastTool = 1200;

}  // namespace

// One chosen mask as planned. It holds everything Write needs to emit the mask without planning it
// again.
struct Conversion::Tool {
  // Both pointers point into the LottieFile the conversion was built from.
  const Layer* layer;
  const Mask* mask;
  // The mask's index within layer->masks, used in notes and in the report.
  std::size_t maskIndex;
  uint32_t number;         // in the whole composition's export, whatever is chosen
  std::string name;        // as written
  std::string effectMask;  // the tool before it in its layer's chain, if any
  // Moved in from PlanLayer; it gives both the outline and the placement at each key time.
  MaskTrack track;
  KeyPlan plan;
  MaskInputs inputs;  // its level keys, when keyed, are levelKeys
  // Stays empty unless the mask's ChainMode is other than 'n'. WriteTool points inputs.levelKeys
  // at it only when it is not empty.
  std::vector<SplineKey> levelKeys;
};

namespace {

using PlannedTool = Conversion::Tool;

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// For example, a precomposition named Door with 2 masks gives its CompositionId, then "Door" and
// "(2 masks)". With 1 mask it ends "(1 mask)", and with no name the quoted part is left out.
std::string Describe(const CompositionChoice& choice) {
  return CompositionId(choice.id) + (choice.name.empty() ? "" : " " + Quoted(choice.name)) + " (" +
         std::to_string(choice.masks) + (choice.masks == 1 ? " mask)" : " masks)");
}

}  // namespace

// Only precompositions are searched; the main composition is reached only by an empty `wanted`.
// All ids are tried before any name, so a name that equals another precomposition's id picks the
// one with that id.
const Composition& FindComposition(const LottieFile& file, const std::string& wanted,
                                   const std::string& source) {
  if (wanted.empty()) return file.main;
  for (const Composition& comp : file.precompositions) {
    if (comp.id == wanted) return comp;
  }
  for (const Composition& comp : file.precompositions) {
    if (comp.name == wanted) return comp;
  }
  // The error lists each precomposition's id with its quoted name, or says the file has none.
  std::string known;
  for (const Composition& comp : file.precompositions) {
    known += (known.empty() ? "" : ", ") + comp.id +
             (comp.name.empty() ? std::string() : " " + Quoted(comp.name));
  }
  throw UnmatchedChoice(UnmatchedChoice::Of::kComposition, source, wanted,
                        std::string("names no precomposition") +
                            (known.empty() ? "; the file has none" : "; it has " + known));
}

namespace {

void NoteOnce(const std::string& line, std::vector<std::string>& notes,
              std::set<std::string>& said) {
  // `said` holds every line given so far. insert reports false for a repeat, so `notes` keeps
  // first-seen order with no duplicates.
  if (said.insert(line).second) notes.push_back(line);
}

// What the text cannot say about one mask, each once per file.
void NoteNotCarried(const MaskTrack& track, std::size_t maskIndex, std::vector<std::string>& notes,
                    std::set<std::string>& said) {
  const Composition& comp = track.composition();
  const Layer& layer = track.layer();
  const Mask& mask = layer.masks[maskIndex];
  const std::string place =
      LayerPlace(layer) + ", mask " + std::to_string(maskIndex) + " " + Quoted(mask.name) + ": ";
  const auto note = [&](const std::string& line) { NoteOnce(line, notes, said); };
  // The expansion is read at the composition's first frame. Any animation, or a static value other
  // than 0, is noted; an empty value counts as none.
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
  // This note is keyed on the layer alone, so it is given once per layer however many of its masks
  // are planned.
  if (layer.shows) {
    note(LayerPlace(layer) +
         ": masks on a precomposition layer, which cut everything it shows "
         "(written as the layer's own matte; the layers inside keep theirs)");
  }
  // Every layer on the way down to the mask is checked. Because each note names only the layer, a
  // layer shared by several masks' ways is noted once.
  for (const Link& link : track.links()) {
    for (const Property* property : link.layer->transform.Placing()) {
      if (property->HasExpression()) {
        note(LayerPlace(*link.layer) + ": an expression on its transform (its keys are used)");
      }
    }
    if (link.layer->timeRemap && link.layer->timeRemap->HasExpression()) {
      note(LayerPlace(*link.layer) + ": an expression on its time remap (its keys are used)");
    }
    if (link.layer->threeD) {
      note(LayerPlace(*link.layer) + ": 3D, placed by its x and y without a camera");
    }
  }
}

// Works on a copy of the planned inputs, so the name, the effect mask and the level keys can be
// set for writing without changing the plan. levelKeys points into `tool`, which outlives the
// call.
void WriteTool(SettingsWriter& writer, const PlannedTool& tool, uint32_t index) {
  const std::vector<MotionKey>& keys = tool.plan.keys;
  MaskInputs inputs = tool.inputs;
  inputs.name = tool.name;
  inputs.effectMask = tool.effectMask;
  if (!tool.levelKeys.empty()) inputs.levelKeys = &tool.levelKeys;
  writer.BeginMask(index, static_cast<int32_t>(keys.size()), inputs);
  // Storage handed to OutlineAt for each key, declared outside the loop so it is reused.
  Shape scratch;
  for (std::size_t j = 0; j < keys.size(); ++j) {
    const MotionKey& key = keys[j];
    const ShapeView shape = tool.track.OutlineAt(key.time, scratch);
    const Placed placed = tool.track.PlacementAt(key.time);
    // Each keyframe carries its index, frame, point count, the layer placement at that time, and
    // the key's handles.
    writer.BeginKeyframe(static_cast<int32_t>(j), key.frame, static_cast<int32_t>(shape.size()),
                         KeyPlacement{placed.anchor, placed.position, placed.toWorld},
                         PolygonKeyHandles{key.left, key.right, key.linear, key.stepOut});
    const std::size_t count = shape.size();
    // The last point is flagged by k + 1 == count. An empty shape writes no point.
    for (std::size_t k = 0; k < count; ++k) writer.Point(VertexOf(shape, k), k + 1 == count);
    writer.EndKeyframe(static_cast<int32_t>(j));
  }
  writer.EndMask(index);
}

ToolReport ToolReportOf(const PlannedTool& tool) {
  ToolReport entry;
  entry.tool = tool.name;
  // `path` lists each step's layer position from the converted composition down. `comps` lists
  // only steps in another composition, which are the precompositions entered.
  for (const Step& step : tool.track.way().steps()) {
    entry.path.push_back(step.layer->position);
    if (step.comp != &tool.track.composition()) entry.comps.push_back(step.comp->id);
  }
  entry.shown = tool.track.Shown();
  entry.layer = tool.layer->position;
  entry.layerInd = tool.layer->ind;
  entry.layerName = tool.layer->name;
  entry.mask = tool.maskIndex;
  entry.maskName = tool.mask->name;
  for (const MotionKey& key : tool.plan.keys) entry.frames.push_back(key.frame);
  entry.hostKeys = tool.plan.hostKeys;
  entry.eased = tool.plan.eased;
  entry.movesBetweenKeys = tool.track.ChainMoves();
  entry.closed = tool.mask->closed;
  entry.drift = tool.plan.drift;
  return entry;
}

// How a tool's name joins the layers on the way: each layer's part, or
// "Layer<position>" for one with nothing left.
std::string JoinedLayers(const Way& way) {
  // For example, layers whose name parts are "Door" and "" join as "Door_Layer0" when the second
  // is at position 0.
  std::string joined;
  for (const Step& step : way.steps()) {
    std::string part = NamePart(step.layer->name);
    if (part.empty()) part = "Layer" + std::to_string(step.layer->position);
    joined += (joined.empty() ? "" : "_") + part;
  }
  return joined;
}

// Every mask's tool name in the whole composition's order, so a mask is
// named alike whatever else is chosen: after its layers and mask, or its
// kind's and its number.
std::vector<std::string> NamesOf(const std::vector<Way>& showings,
                                 const ConversionOptions& options) {
  // One name per mask of every showing, chosen or not, in export-number order. This is why
  // PlanLayer can look up names[number].
  std::vector<std::string> names;
  ToolNames named;
  for (const Way& way : showings) {
    const Layer& layer = way.layer();
    for (std::size_t m = 0; m < layer.masks.size(); ++m) {
      if (!options.names) {
        // Numbered names count every mask before this one, so the first is the kind's name
        // followed by "0".
        names.push_back(ToolKindName(options.tool) + std::to_string(names.size()));
      } else if (way.Nested()) {
        names.push_back(named.Next(JoinedLayers(way), layer.position, layer.masks[m].name, m));
      } else {
        names.push_back(named.Next(layer.name, layer.position, layer.masks[m].name, m));
      }
    }
  }
  return names;
}

}  // namespace

// Integer division: each showing needs at least kLeastTool of text, so more showings than this
// could never fit.
uint64_t MostShowings() {
  return kTextCeiling / kLeastTool;
}

std::vector<CompositionChoice> CompositionChoices(const LottieFile& file) {
  // Counting through precompositions can fail; the fallback is the composition's own mask count.
  const auto masks = [&file](const Composition& comp) -> std::size_t {
    try {
      return static_cast<std::size_t>(CountMaskShowings(file, comp, MostShowings()));
    } catch (const LottieError&) {
      return comp.MaskCount();
    }
  };
  // The main composition is always listed first, even with no masks.
  std::vector<CompositionChoice> choices{{"", file.main.name, masks(file.main)}};
  for (const Composition& comp : file.precompositions) {
    // A precomposition with no masks of its own is not counted at all and is left out.
    const std::size_t count = comp.MaskCount() > 0 ? masks(comp) : 0;
    if (count > 0) choices.push_back({comp.id, comp.name, count});
  }
  return choices;
}

Conversion::Conversion(const LottieFile& file, const ConversionOptions& options,
                       const std::string& source)
    : comp_(&FindComposition(file, options.composition, source)), tool_(options.tool) {
  const Composition& comp = *comp_;
  // Only the main composition reports its own first frame; a precomposition reports 0.
  report_.composition = {comp.id,       comp.name,      comp.width,
                         comp.height,   file.frameRate, comp.id.empty() ? comp.firstFrame : 0.0,
                         comp.lastFrame};
  report_.keys = options.keys;
  report_.tolerance = options.tolerance;
  std::vector<Way> showings;
  try {
    // Errors from listing showings are rethrown with `source` in front.
    showings = Showings(file, comp, MostShowings());
  } catch (const LottieError& error) {
    throw LottieError(source + ": " + error.what());
  }
  if (showings.empty()) {
    std::string with;
    for (const CompositionChoice& choice : CompositionChoices(file)) {
      if (choice.masks > 0) with += (with.empty() ? "" : ", ") + Describe(choice);
    }
    throw NoMasksError(source + ": " + CompositionName(comp.id) +
                       (comp.name.empty() ? "" : " " + Quoted(comp.name)) + " has no mask; " +
                       (with.empty() ? "no composition of the file has one"
                                     : "the compositions with masks: " + with));
  }
  // Called outside the try, because UnmatchedChoice already names `source` and must not be
  // prefixed again.
  const std::vector<std::vector<bool>> chosen =
      ChooseMasks(showings, options.selection, CompositionName(comp.id), source);
  try {
    const std::vector<std::string> names = NamesOf(showings, options);
    // `least` accumulates across all layers. `number` advances by every mask of a showing, chosen
    // or not, so it keeps NamesOf's numbering.
    std::size_t least = 0;
    uint32_t number = 0;
    for (std::size_t n = 0; n < showings.size(); ++n) {
      PlanLayer(showings[n], chosen[n], names, number, options, least);
      number += static_cast<uint32_t>(showings[n].layer().masks.size());
    }
    // Counts every mask of every showing, not only the chosen ones.
    totalMasks_ = number;
  } catch (const LottieError& error) {
    throw LottieError(source + ": " + error.what());
  }
  if (tools_.empty()) throw NoMasksError(source + ": no mask is chosen");
}

// The layer's masks as a chain of tools, each taking the one before as its
// effect mask, so the last puts out the layer's matte.
void Conversion::PlanLayer(const Way& way, const std::vector<bool>& chosen,
                           const std::vector<std::string>& names, uint32_t firstNumber,
                           const ConversionOptions& options, std::size_t& least) {
  const Layer& layer = way.layer();
  // The tools planned before this layer. `linked` becomes true once this layer has a tool of its
  // own, so chains never cross layers.
  const std::size_t firstTool = tools_.size();
  // The third field says whether the tool is a Polygon.
  const KeyRequest request{options.keys, options.tolerance, options.tool == MaskTool::kPolygon};
  bool counted = false;  // whether a chosen mask before this one counts in the matte
  for (std::size_t m = 0; m < layer.masks.size(); ++m) {
    if (!chosen[m]) continue;
    const Mask& mask = layer.masks[m];
    const uint32_t number = firstNumber + static_cast<uint32_t>(m);
    const bool linked = tools_.size() > firstTool;
    MaskTrack track(way, mask);
    KeyPlan plan = PlanKeys(track, request);
    // The effect mask is the name of this layer's previous chosen tool, or empty for its first.
    PlannedTool tool{&layer,
                     &mask,
                     m,
                     number,
                     names[number],
                     linked ? tools_.back().name : std::string(),
                     std::move(track),
                     std::move(plan),
                     LinkInputs(mask, counted),
                     {}};
    // Updated after LinkInputs, so LinkInputs sees only the earlier masks.
    counted = counted || ChainMode(mask) != 'n';
    if (ChainMode(mask) != 'n') PlanLevel(tool.track, tool.inputs, tool.levelKeys);
    NoteNotCarried(tool.track, m, report_.notCarried, said_);
    // This note is given only when an earlier chosen tool in the same layer exists.
    if (mask.inverted && linked && ChainMode(mask) != 'n') {
      NoteOnce(LayerPlace(layer) + ", mask " + std::to_string(m) + " " + Quoted(mask.name) +
                   ": inverted after the layer's first mask (Fusion's manual does not say "
                   "whether a chained tool's Invert inverts its own shape or the matte)",
               report_.notCarried, said_);
    }
    const std::size_t keys = tool.plan.keys.size();
    const std::size_t vertices = mask.outline.VertexCount();
    report_.pointLines += keys * vertices;
    // For example, 3 keys of 4 vertices add 1200 + 3 × (200 + 4 × 80) = 2760.
    least += kLeastTool + keys * (kLeastEntry + vertices * kLeastPointLine);
    // The constructor catches this and prefixes it with `source`.
    if (least > kTextCeiling) throw LottieError("the text would pass the 1 GiB it may hold");
    // The report entry is made before the move, which empties `tool`.
    report_.tools.push_back(ToolReportOf(tool));
    tools_.push_back(std::move(tool));
  }
  // A layer gets a matte entry only when one of its masks is chosen; the entry names its last
  // tool.
  if (tools_.size() > firstTool) {
    report_.mattes.push_back({report_.tools.back().path, layer.position, tools_.back().name});
  }
}

Conversion::~Conversion() = default;

// `tool` is an index in the report's order, the same order as tools_.
const MaskTrack& Conversion::Track(std::size_t tool) const {
  return tools_[tool].track;
}

const std::vector<MotionKey>& Conversion::Keys(std::size_t tool) const {
  return tools_[tool].plan.keys;
}

void Conversion::Outline(std::size_t tool, std::size_t entry,
                         std::vector<NormalisedPoint>& points) const {
  // Samples the host's outline at the key's time, the same time WriteTool uses.
  tools_[tool].track.At(tools_[tool].plan.keys[entry].time, points);
}

std::size_t Conversion::TextBound() const {
  // Adds the estimates for every point line, tool and keyframe, then caps the total at the
  // ceiling.
  std::size_t bound = report_.pointLines * kPointLineEstimate;
  for (const Tool& tool : tools_) {
    bound += kToolTextEstimate + tool.plan.keys.size() * kKeyframeTextEstimate;
  }
  return std::min(bound, kTextCeiling);
}

void Conversion::Write(const TextSink& sink, const Progress& progress) const {
  HeapRoom room;
  // The writer is given totalMasks_, which counts every mask of the composition, not only the
  // planned ones.
  SettingsWriter writer(room, totalMasks_, comp_->width, comp_->height, kTextCeiling, tool_);
  const auto drain = [&](std::string_view piece) { sink(piece.data(), piece.size()); };
  // At least 1, so progress never divides by zero when no point is planned.
  const double lines = static_cast<double>(std::max<std::size_t>(report_.pointLines, 1));
  std::size_t written = 0;
  // Each tool's text goes on as it is written, so the whole text is never
  // held: one tool's room serves them all.
  for (const Tool& tool : tools_) {
    WriteTool(writer, tool, tool.number);
    writer.Drain(drain);
    // Sums to report_.pointLines, so progress reaches 1 after the last tool.
    written += tool.plan.keys.size() * tool.mask->outline.VertexCount();
    if (progress) progress(static_cast<double>(written) / lines);
  }
  // Finish adds the text that closes the whole; the last drain sends it on.
  writer.Finish();
  writer.Drain(drain);
}

}  // namespace tarnwick::lottie
