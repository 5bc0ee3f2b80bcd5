// What a Lottie file holds that places masks: compositions (the main one
// and the precompositions among the assets), their layers with transforms,
// parents and masks.
#ifndef TARNWICK_LOTTIE_MODEL_MODEL_H
#define TARNWICK_LOTTIE_MODEL_MODEL_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lottie/model/Json.h"
#include "lottie/model/Property.h"

namespace tarnwick::lottie {

struct Transform {
  Property anchor, position, positionX, positionY, positionZ, scale;
  Property rotation, rotationX, rotationY, rotationZ, orientation, skew, skewAxis;
  bool splitPosition = false;
  // The properties that place the layer.
  std::vector<const Property*> Placing() const;
};

// A mask mode: the letter a file writes, the host's name for it, and the
// paint mode of Fusion's that carries it (by the manual's words for each:
// Add "adds to the input mask's values"; Multiply keeps the overlap; Maximum
// and Minimum are lighten and darken; Invert "inverts the areas of the input
// mask covered by the new mask"; Ignore "discards the new mask").
struct MaskMode {
  char letter;
  const char* name;
  const char* paintMode;
};

// The mode a letter stands for; none for a letter the host has no mode for.
const MaskMode* MaskModeOf(char letter);

struct Mask {
  std::string name;
  char mode = 'a';  // a add, s subtract, i intersect, l lighten, d darken, f difference, n none
  bool inverted = false;
  bool closed = true;  // false only where the file says the path is open
  ShapeProperty outline;
  Property opacity, expansion;
};

struct Layer {
  std::size_t position = 0;  // in its composition's layer list
  double ind = 0;
  bool hasInd = false;
  std::optional<double> parent;
  // The parent's place in the composition's layer list, found once when
  // the file is read.
  std::optional<std::size_t> parentIndex;
  std::string name;
  bool threeD = false;
  bool autoOrient = false;
  double inFrame = 0, outFrame = 0;  // "ip" and "op"; without them, infinite
  // Its start time "st" and stretch "sr": a layer showing a precomposition
  // plays it at its composition's frame less "st", divided by "sr", or
  // where its time remap ("tm", in seconds) says. Its own values are keyed
  // on its composition's frames, whatever its start time.
  double startTime = 0;
  double stretch = 1;
  std::optional<Property> timeRemap;
  // The precomposition it shows ("refId"), its place among the file's
  // precompositions, found once when the file is read.
  std::string refId;
  std::optional<std::size_t> shows;
  Transform transform;
  std::vector<Mask> masks;
};

struct Composition {
  std::string id;  // empty for the main composition
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  double firstFrame = 0;
  double lastFrame = 0;  // the last frame shown: "op" less one (a precomposition's layers')
  std::vector<Layer> layers;
  std::size_t maskCount = 0;
  // Why the composition cannot be converted, when it cannot: kept until it
  // is chosen, so a fault elsewhere in the file costs the others nothing.
  std::string problem;
  std::size_t MaskCount() const { return maskCount; }
};

struct LottieFile {
  // Where the outlines' points are read from: kept as long as the file.
  std::shared_ptr<const JsonDocument> document;
  double frameRate = 0;
  Composition main;
  std::vector<Composition> precompositions;
};

// How a message names a layer: `layer 2 "Arm"`, by its place in its
// composition's list.
std::string LayerPlace(const Layer& layer);
// The layers whose transforms place `layer`: itself, then each parent, as
// found when the file was read. Parents that loop (which reading refuses)
// give one more layer than the composition has.
std::vector<const Layer*> Chain(const Composition& comp, const Layer& layer);
// How messages name a composition by its asset id (empty for the main one):
// the id alone, "the main composition" for the main one; and with its kind,
// "precomposition comp_1".
std::string CompositionId(const std::string& id);
std::string CompositionName(const std::string& id);

// Reads the document, which the file keeps; throws LottieError naming
// `source` and the place.
LottieFile ReadLottie(std::shared_ptr<const JsonDocument> doc, const std::string& source);
// Parses the text and reads it; `readable` as for JsonDocument::Parse.
LottieFile ReadLottieText(std::string_view text, std::size_t readable, const std::string& source);
inline LottieFile ReadLottieText(const std::string& text, const std::string& source) {
  return ReadLottieText(text, text.capacity(), source);
}

}  // namespace tarnwick::lottie

#endif
