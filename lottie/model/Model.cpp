/*
 * Turns a parsed document into a LottieFile: the top level must be an object with "layers" and
 * "fr", then the main composition and each asset that has "layers" are read as compositions, each
 * layer with its transform, masks and parent. A fault inside one composition is caught and kept in
 * its `problem`, with its layers cleared, so the rest stay usable; top-level faults are rethrown
 * with `source` in front. Order matters: precompositions are sized and spanned after their layers
 * are read, and precomposition references are resolved only once every composition exists, since
 * `shows` indexes `file.precompositions`.
 */
#include "lottie/model/Model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace tarnwick::lottie {

namespace {

// A size must be a positive whole number the settings text can print.
int32_t ReadSize(JsonValue value, const std::string& where) {
  const double size = value.IsNumber() ? value.Number() : 0.0;
  // The negated test also refuses NaN. Example: 1920 passes; 1920.5 fails the floor check; 0 and
  // 3e9 fail the range.
  if (!value.IsNumber() || !(size >= 1.0) || size > INT32_MAX || std::floor(size) != size) {
    throw LottieError(where + ": the size must be a whole number from 1 to 2147483647");
  }
  return static_cast<int32_t>(size);
}

std::string StringOf(JsonValue value) {
  return std::string(value.String());
}

Transform ReadTransform(JsonValue ks, const std::string& where) {
  Transform t;
  // A missing "ks" passes here; only a present value that is not an object is refused.
  if (ks && !ks.IsObject()) throw LottieError(where + ": the transform is not an object");
  // Builds each property's place, e.g. "layers[0].ks.s".
  const auto read = [&](const char* key, std::vector<double> fallback) {
    return Property::Read(ks.Get(key), where + "." + key, std::move(fallback));
  };
  t.anchor = read("a", {0, 0, 0});
  t.scale = read("s", {100, 100, 100});
  t.rotation = read("r", {0});
  t.rotationX = read("rx", {0});
  t.rotationY = read("ry", {0});
  t.rotationZ = read("rz", {0});
  t.orientation = read("or", {0, 0, 0});
  t.skew = read("sk", {0});
  t.skewAxis = read("sa", {0});
  const JsonValue p = ks.Get("p");
  // Split position only for an object whose "s" is true; then "x", "y" and "z" are read apart and
  // `position` keeps its default.
  t.splitPosition = p.IsObject() && p.Get("s").Bool();
  if (t.splitPosition) {
    t.positionX = Property::Read(p.Get("x"), where + ".p.x", {0});
    t.positionY = Property::Read(p.Get("y"), where + ".p.y", {0});
    t.positionZ = Property::Read(p.Get("z"), where + ".p.z", {0});
  } else {
    t.position = read("p", {0, 0, 0});
  }
  return t;
}

Mask ReadMask(JsonValue json, const std::string& where) {
  if (!json.IsObject()) throw LottieError(where + ": a mask that is not an object");
  Mask mask;
  mask.name = StringOf(json.Get("nm"));
  const std::string_view mode = json.Get("mode").String();
  // An empty mode string gives 'a'; otherwise only its first letter is kept.
  mask.mode = mode.empty() ? 'a' : mode.front();
  mask.inverted = json.Get("inv").Bool();
  mask.outline = ShapeProperty::Read(json.Get("pt"), where + ".pt");
  // Open only when the file says so: older exports write neither "c" on the
  // outline nor "cl" false for a closed mask.
  const JsonValue closed = json.Get("cl");
  // Closed unless the outline is open, or "cl" is present and false.
  mask.closed = mask.outline.Closed() && !(closed && !closed.Bool());
  mask.opacity = Property::Read(json.Get("o"), where + ".o", {100});
  mask.expansion = Property::Read(json.Get("x"), where + ".x", {0});
  return mask;
}

Layer ReadLayer(JsonValue json, std::size_t position, const std::string& where) {
  if (!json.IsObject()) throw LottieError(where + ": a layer that is not an object");
  Layer layer;
  layer.position = position;
  // `hasInd` keeps a layer without "ind" from matching any parent, even one numbered 0.
  layer.hasInd = json.Get("ind").IsNumber();
  layer.ind = layer.hasInd ? json.Get("ind").Number() : 0.0;
  if (json.Get("parent").IsNumber()) layer.parent = json.Get("parent").Number();
  layer.name = StringOf(json.Get("nm"));
  layer.threeD = json.Get("ddd").Bool();
  // A layer without its in or out point is shown from the start or to the end.
  constexpr double kForever = std::numeric_limits<double>::infinity();
  layer.inFrame = json.Get("ip").IsNumber() ? json.Get("ip").Number() : -kForever;
  layer.outFrame = json.Get("op").IsNumber() ? json.Get("op").Number() : kForever;
  layer.autoOrient = json.Get("ao").Bool();
  if (json.Get("st").IsNumber()) layer.startTime = json.Get("st").Number();
  if (json.Get("sr").IsNumber()) layer.stretch = json.Get("sr").Number();
  const JsonValue type = json.Get("ty");
  // Only a layer with "ty" missing or 0 reads "refId" and "tm", so only such layers can show a
  // precomposition.
  if (!type || (type.IsNumber() && type.Number() == 0)) {
    layer.refId = StringOf(json.Get("refId"));
    if (json.Get("tm")) layer.timeRemap = Property::Read(json.Get("tm"), where + ".tm", {0});
  }
  layer.transform = ReadTransform(json.Get("ks"), where + ".ks");
  const JsonValue masks = json.Get("masksProperties");
  if (masks.IsArray()) {
    const std::vector<JsonValue> list = masks.Elements();
    for (std::size_t m = 0; m < list.size(); ++m) {
      layer.masks.push_back(
          ReadMask(list[m], where + ".masksProperties[" + std::to_string(m) + "]"));
    }
  }
  return layer;
}

// Every layer's parent is a layer of the same composition, found once and
// kept by its place, and no chain of parents comes back to where it started.
void ResolveParents(Composition& comp, const std::string& where) {
  // Each parent number is matched exactly, as a double, against "ind"; the first layer with that
  // number wins.
  for (Layer& layer : comp.layers) {
    if (!layer.parent) continue;
    for (const Layer& candidate : comp.layers) {
      if (candidate.hasInd && candidate.ind == *layer.parent) {
        layer.parentIndex = candidate.position;
        break;
      }
    }
    if (!layer.parentIndex) {
      // The message rounds the parent number, so 2.5 is printed as 3.
      throw LottieError(where + "[" + std::to_string(layer.position) + "]: its parent " +
                        std::to_string(std::llround(*layer.parent)) +
                        " is no layer of the composition");
    }
  }
  for (const Layer& layer : comp.layers) {
    // Chain stops once it outgrows the list, so a loop shows as one layer too many. Example: two
    // layers parenting each other give A, B, A, size 3 > 2.
    if (Chain(comp, layer).size() > comp.layers.size()) {
      throw LottieError(where + "[" + std::to_string(layer.position) +
                        "]: its parents form a loop");
    }
  }
}

Composition ReadComposition(JsonValue layers, const std::string& where) {
  Composition comp;
  if (!layers.IsArray()) throw LottieError(where + ": missing, or not a list of layers");
  const std::vector<JsonValue> list = layers.Elements();
  // Counted from the raw list before reading, so the count stays when a fault clears the layers.
  for (const JsonValue& layer : list) comp.maskCount += layer.Get("masksProperties").size();
  try {
    for (std::size_t n = 0; n < list.size(); ++n) {
      comp.layers.push_back(ReadLayer(list[n], n, where + "[" + std::to_string(n) + "]"));
    }
    ResolveParents(comp, where);
  } catch (const LottieError& error) {
    comp.layers.clear();
    comp.problem = error.what();
  }
  return comp;
}

// A precomposition's size: its asset's own, else that of the first layer
// showing it. A fault here is the composition's own, kept until it is chosen.
void SizePrecomposition(Composition& comp, JsonValue asset, JsonValue root,
                        const std::string& where) {
  try {
    // Either "w" or "h" on the asset means both must be valid; a missing one fails ReadSize.
    if (asset.Get("w") || asset.Get("h")) {
      comp.width = ReadSize(asset.Get("w"), where + ".w");
      comp.height = ReadSize(asset.Get("h"), where + ".h");
      return;
    }
    // Otherwise searches the main layers, then every asset's layers, for the first layer showing
    // this id with both "w" and "h".
    std::vector<JsonValue> lists = {root.Get("layers")};
    for (const JsonValue& other : root.Get("assets").Elements()) {
      lists.push_back(other.Get("layers"));
    }
    for (const JsonValue& list : lists) {
      for (const JsonValue& layer : list.Elements()) {
        if (layer.Get("refId").String() == comp.id && layer.Get("w") && layer.Get("h")) {
          comp.width = ReadSize(layer.Get("w"), where + ": a layer showing it: w");
          comp.height = ReadSize(layer.Get("h"), where + ": a layer showing it: h");
          return;
        }
      }
    }
    throw LottieError(where + ": precomposition \"" + comp.id +
                      "\" has no size (\"w\", \"h\") and no layer shows it with one");
  } catch (const LottieError& error) {
    // Keeps the first fault only, so a fault already met reading its layers wins.
    if (comp.problem.empty()) comp.problem = error.what();
  }
}

// A precomposition has no frames of its own: from its frame 0 to the last
// any of its layers shows.
void SpanPrecomposition(Composition& comp) {
  // Starts from the default 0 and ignores infinite out points. Example: out points 60 and 90 give
  // lastFrame 89; no finite out point leaves 0.
  for (const Layer& layer : comp.layers)
    if (std::isfinite(layer.outFrame))
      comp.lastFrame = std::max(comp.lastFrame, layer.outFrame - 1);
}

// The main composition's size; a fault in it is the main composition's
// own, so a precomposition can still be chosen.
void SizeMain(Composition& comp, JsonValue root) {
  // A fault in "w" stops before "h" is read; the first fault already kept wins.
  try {
    comp.width = ReadSize(root.Get("w"), "w");
    comp.height = ReadSize(root.Get("h"), "h");
  } catch (const LottieError& error) {
    if (comp.problem.empty()) comp.problem = error.what();
  }
}

// Each precomposition layer's composition, by its asset id, found once; the
// first of two assets with one id is the one shown.
void ResolvePrecompositions(LottieFile& file) {
  // The main composition and every precomposition are searched, since precompositions may show
  // others.
  std::vector<Composition*> all{&file.main};
  for (Composition& comp : file.precompositions) all.push_back(&comp);
  for (Composition* comp : all) {
    for (Layer& layer : comp->layers) {
      if (layer.refId.empty()) continue;
      // A "refId" matching no precomposition leaves `shows` empty.
      for (std::size_t n = 0; n < file.precompositions.size(); ++n) {
        if (file.precompositions[n].id == layer.refId) {
          layer.shows = n;
          break;
        }
      }
    }
  }
}

}  // namespace

const MaskMode* MaskModeOf(char letter) {
  // Each entry is the file's letter, the host's mode name and the paint mode; an unknown letter
  // gives nullptr.
  static constexpr MaskMode kModes[] = {
      {'a', "Add", "Add"},         {'s', "Subtract", "Subtract"}, {'i', "Intersect", "Multiply"},
      {'l', "Lighten", "Maximum"}, {'d', "Darken", "Minimum"},    {'f', "Difference", "Invert"},
      {'n', "None", "Ignore"},
  };
  for (const MaskMode& mode : kModes) {
    if (mode.letter == letter) return &mode;
  }
  return nullptr;
}

std::string CompositionId(const std::string& id) {
  return id.empty() ? std::string("the main composition") : id;
}

std::string CompositionName(const std::string& id) {
  // Example: "" gives "the main composition"; "comp_1" gives "precomposition comp_1".
  return id.empty() ? CompositionId(id) : "precomposition " + id;
}

std::vector<const Layer*> Chain(const Composition& comp, const Layer& layer) {
  std::vector<const Layer*> chain{&layer};
  // Walks `parentIndex` links set by ResolveParents; the size bound ends a loop after one more
  // layer than the composition holds.
  while (chain.back()->parentIndex && chain.size() <= comp.layers.size()) {
    chain.push_back(&comp.layers[*chain.back()->parentIndex]);
  }
  return chain;
}

std::string LayerPlace(const Layer& layer) {
  return "layer " + std::to_string(layer.position) + " \"" + layer.name + "\"";
}

std::vector<const Property*> Transform::Placing() const {
  // The thirteen properties, position and its split parts both included, whichever `splitPosition`
  // uses.
  return {&anchor,    &position,  &positionX, &positionY,   &positionZ, &scale,   &rotation,
          &rotationX, &rotationY, &rotationZ, &orientation, &skew,      &skewAxis};
}

LottieFile ReadLottieText(std::string_view text, std::size_t readable, const std::string& source) {
  // The document is shared so the file can keep it alive for reading outline points later.
  return ReadLottie(
      std::make_shared<const JsonDocument>(JsonDocument::Parse(text, readable, source)), source);
}

LottieFile ReadLottie(std::shared_ptr<const JsonDocument> doc, const std::string& source) {
  const JsonValue root = doc->Root();
  try {
    // Checked first, so any other JSON is refused before any field is read.
    if (!root.IsObject() || !root.Get("layers") || !root.Get("fr")) {
      throw LottieError("not a Lottie file (no \"layers\" and \"fr\" at the top level)");
    }
    LottieFile file;
    file.document = std::move(doc);
    const JsonValue rate = root.Get("fr");
    // The negated test refuses 0, negatives and NaN alike.
    if (!rate.IsNumber() || !(rate.Number() > 0)) {
      throw LottieError("fr: the frame rate must be a number above 0");
    }
    file.frameRate = rate.Number();
    file.main = ReadComposition(root.Get("layers"), "layers");
    file.main.name = StringOf(root.Get("nm"));
    SizeMain(file.main, root);
    file.main.firstFrame = root.Get("ip").IsNumber() ? root.Get("ip").Number() : 0.0;
    // Without "op" the main composition's last frame is 0.
    file.main.lastFrame = root.Get("op").IsNumber() ? root.Get("op").Number() - 1 : 0.0;
    const std::vector<JsonValue> assets = root.Get("assets").Elements();
    for (std::size_t n = 0; n < assets.size(); ++n) {
      // Assets that are not objects or have no "layers" are skipped but still counted in `n`, so
      // places name their index in "assets".
      if (!assets[n].IsObject() || !assets[n].Get("layers")) continue;  // images, fonts
      const std::string where = "assets[" + std::to_string(n) + "]";
      Composition comp = ReadComposition(assets[n].Get("layers"), where + ".layers");
      comp.id = StringOf(assets[n].Get("id"));
      comp.name = StringOf(assets[n].Get("nm"));
      SizePrecomposition(comp, assets[n], root, where);
      SpanPrecomposition(comp);
      file.precompositions.push_back(std::move(comp));
    }
    ResolvePrecompositions(file);
    return file;
  } catch (const LottieError& error) {
    // Faults caught per composition never get here; only top-level ones are rethrown, prefixed
    // with the source name.
    throw LottieError(source + ": " + error.what());
  }
}

}  // namespace tarnwick::lottie
