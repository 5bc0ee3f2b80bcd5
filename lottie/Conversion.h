// A Lottie file's masks as the module's settings text: every mask one
// composition shows, its layers' and, through each precomposition layer,
// those inside at any depth, once per showing, in layer order (depth
// first) and mask order, as if all were selected in the host, written by the module's own writer on
// frames of the composition's own, with the keys the chosen policy gives. Each mask is a tool
// (Fusion's Polygon unless asked otherwise) with its mode, inversion and opacity; a layer's tools
// are chained so its last puts out the layer's matte as the host combines it.
#ifndef TARNWICK_LOTTIE_CONVERSION_H
#define TARNWICK_LOTTIE_CONVERSION_H

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fusion/SettingsText.h"
#include "lottie/MaskSelection.h"
#include "lottie/fusion/KeyChoice.h"
#include "lottie/model/Json.h"
#include "lottie/model/Model.h"
#include "lottie/scene/MaskTrack.h"

namespace tarnwick::lottie {

struct ConversionOptions {
  std::string composition;             // an asset id, or a name; empty for the main composition
  KeyPolicy keys = KeyPolicy::kFit;    // which keys each tool is written with
  double tolerance = kDriftPixels;     // pixels the fit may leave the host by
  MaskTool tool = MaskTool::kPolygon;  // Fusion's tool for each mask
  MaskSelection selection;             // every mask unless narrowed
  bool names = false;                  // tools named after their layer and mask, not numbered
};

struct ToolReport {
  std::string tool;  // Polygon3
  // The layers' positions from the composition converted down to the
  // mask's layer, and the precompositions entered on the way.
  std::vector<std::size_t> path;
  std::vector<std::string> comps;
  std::vector<FrameRange> shown;  // the frames its layer is shown on
  std::size_t layer = 0;
  double layerInd = 0;
  std::string layerName;
  std::size_t mask = 0;
  std::string maskName;
  std::vector<int32_t> frames;  // of the keys written
  std::size_t hostKeys = 0;     // of them, the host's own outline keys
  std::size_t eased = 0;        // spans between them whose handles carry the host's curve
  bool movesBetweenKeys = false;
  bool closed = true;
  Drift drift;
};

struct CompositionReport {
  std::string id;  // empty for the main composition
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  double frameRate = 0;
  double firstFrame = 0;
  double lastFrame = 0;
};

// A layer's masks combine into one matte: the output of its last tool.
struct MatteReport {
  std::vector<std::size_t> path;  // of the layer showing, as a tool's
  std::size_t layer = 0;
  std::string tool;
};

struct ConversionReport {
  CompositionReport composition;
  KeyPolicy keys = KeyPolicy::kFit;
  double tolerance = kDriftPixels;
  std::vector<ToolReport> tools;
  std::vector<MatteReport> mattes;
  std::vector<std::string> notCarried;  // one line each
  std::size_t pointLines = 0;
};

// The chosen composition has no mask; the message names those that do.
struct NoMasksError : LottieError {
  using LottieError::LottieError;
};

struct CompositionChoice {
  std::string id;  // empty for the main composition
  std::string name;
  std::size_t masks = 0;
};

// The most mask showings a conversion takes: past them no text could hold
// a tool for each.
uint64_t MostShowings();

// The composition `wanted` names (an asset id, else a name; empty: the main
// one); throws UnmatchedChoice naming `source` and the ids there are.
const Composition& FindComposition(const LottieFile& file, const std::string& wanted,
                                   const std::string& source);

// The main composition, then every precomposition that holds masks; each
// with the masks it shows at any depth (its own where its precompositions
// cannot be shown).
std::vector<CompositionChoice> CompositionChoices(const LottieFile& file);

// Takes each piece of the text as it is written, in order (a tool's text,
// then the next); the text is the pieces joined.
using TextSink = std::function<void(const char* bytes, std::size_t size)>;
// Told how far the writing is, from 0 to 1, as it goes.
using Progress = std::function<void(double done)>;

// One composition's masks planned (which tools, on which frames, what is not
// carried), then written. Planning refuses what cannot be converted;
// writing refuses nothing but memory.
class Conversion {
 public:
  // Throws LottieError for a composition that cannot be converted (naming
  // `source`), UnmatchedChoice for a composition, layer or mask asked for
  // that is not there, NoMasksError when it has no mask or none is chosen.
  Conversion(const LottieFile& file, const ConversionOptions& options, const std::string& source);
  ~Conversion();
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  const ConversionReport& report() const { return report_; }
  // At most how long the text is, by the writer's bounds of each of its
  // blocks (the ceiling at most): room a sink may take at once.
  std::size_t TextBound() const;
  // Writes the whole settings text to `sink`; throws std::bad_alloc when
  // memory runs out. The file must outlive the conversion.
  void Write(const TextSink& sink, const Progress& progress = nullptr) const;
  // The outline of tool `tool` (in the report's order) at its keyframe
  // `entry`, as the text writes it before its numbers are formatted: what a
  // preview draws without reading the text back.
  void Outline(std::size_t tool, std::size_t entry, std::vector<NormalisedPoint>& points) const;
  // The mask of tool `tool` as the host draws it, at any frame.
  const MaskTrack& Track(std::size_t tool) const;
  // Its keys as written, with their handles.
  const std::vector<MotionKey>& Keys(std::size_t tool) const;

  struct Tool;

 private:
  void PlanLayer(const Way& way, const std::vector<bool>& chosen,
                 const std::vector<std::string>& names, uint32_t firstNumber,
                 const ConversionOptions& options, std::size_t& least);

  const Composition* comp_;
  MaskTool tool_;
  uint32_t totalMasks_ = 0;  // of the composition, chosen or not
  std::vector<Tool> tools_;
  ConversionReport report_;
  std::set<std::string> said_;  // each line of what is not carried once
};

}  // namespace tarnwick::lottie

#endif
