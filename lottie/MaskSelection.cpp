/*
 * Decides which masks of each showing are converted, and builds UnmatchedChoice messages.
 * ChooseMasks walks the showings in order, numbering masks across them as the export does. It
 * records which layer and mask patterns match anything, then throws for the first unmatched layer
 * pattern, then mask pattern, listing what was there. Matches, AnyMatches, WayMatches and Picked
 * test choices; Listed, Called and Message build the text.
 */
#include "lottie/MaskSelection.h"

#include <algorithm>

namespace tarnwick::lottie {

namespace {

constexpr std::size_t kMostListed = 10;

// "#N" names a position; any text names what is called so.
bool Matches(const std::string& wanted, const std::string& name, std::size_t position) {
  // An exact name is tried first, so the text "#2" also matches a layer or mask literally named
  // "#2".
  if (wanted == name) return true;
  // Between 1 and 19 digits after '#'; anything else can match only by name.
  if (wanted.size() < 2 || wanted.size() > 20 || wanted[0] != '#') return false;
  if (!std::all_of(wanted.begin() + 1, wanted.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // Compared as text against the decimal position, so "#03" does not match position 3.
  return wanted.substr(1) == std::to_string(position);
}

bool AnyMatches(const std::vector<std::string>& wanted, const std::string& name,
                std::size_t position) {
  // An empty list matches everything.
  return wanted.empty() || std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
           return Matches(w, name, position);
         });
}

std::string Listed(const std::vector<std::string>& items) {
  std::string list;
  // For example, 12 items give the first ten, then " and 2 more"; no items give "nothing".
  for (std::size_t n = 0; n < items.size() && n < kMostListed; ++n) {
    list += (n == 0 ? "" : ", ") + items[n];
  }
  if (items.size() > kMostListed) {
    list += " and " + std::to_string(items.size() - kMostListed) + " more";
  }
  return list.empty() ? "nothing" : list;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// "layer X matches no <what>; <those> are <known>".
void RefuseUnmatched(UnmatchedChoice::Of of, const std::string& source,
                     const std::vector<std::string>& wanted, const std::vector<bool>& matched,
                     const std::string& what, const std::string& those,
                     const std::vector<std::string>& known) {
  // Throws for the first unmatched choice in the order asked.
  for (std::size_t n = 0; n < wanted.size(); ++n) {
    if (!matched[n]) {
      throw UnmatchedChoice(of, source, wanted[n],
                            "matches no " + what + "; " + those + " " + Listed(known));
    }
  }
}

bool Picked(const MaskSelection& selection, std::size_t number) {
  // With no pick list, every mask the names choose is kept. Otherwise `number` is checked as a
  // number across the whole composition.
  if (!selection.picked) return true;
  return std::find(selection.picked->begin(), selection.picked->end(), number) !=
         selection.picked->end();
}

bool WayMatches(const std::vector<std::string>& wanted, const Way& way) {
  if (wanted.empty()) return true;
  // A match anywhere on the way counts, so naming a precomposition layer chooses every mask shown
  // inside it.
  return std::any_of(way.steps().begin(), way.steps().end(), [&](const Step& step) {
    return AnyMatches(wanted, step.layer->name, step.layer->position);
  });
}

// What the library calls each choice.
const char* Called(UnmatchedChoice::Of of) {
  switch (of) {
    case UnmatchedChoice::Of::kComposition:
      return "composition";
    case UnmatchedChoice::Of::kLayer:
      return "layer";
    case UnmatchedChoice::Of::kMask:
      return "mask";
  }
  // Reached only for a value outside the enum.
  return "choice";
}

std::string Message(std::string_view source, std::string_view name, std::string_view wanted,
                    std::string_view rest) {
  std::string message;
  // With an empty source, the colon is left out too.
  if (!source.empty()) message.append(source).append(": ");
  message.append(name).append(" ").append(wanted).append(" ").append(rest);
  return message;
}

}  // namespace

// Keeps the parts so Said can rebuild the message with a front end's own name for the choice.
UnmatchedChoice::UnmatchedChoice(Of of, const std::string& source, const std::string& wanted,
                                 const std::string& rest)
    : LottieError(Message(source, Called(of), wanted, rest)),
      of(of),
      source(source),
      wanted(wanted),
      rest(rest) {}

std::string UnmatchedChoice::Said(std::string_view name) const {
  return Message(source, name, wanted, rest);
}

std::string WayLabel(const Way& way) {
  std::string label;
  for (const Step& step : way.steps()) {
    const Layer& layer = *step.layer;
    label +=
        (label.empty() ? "#" : " > #") + std::to_string(layer.position) + " " + Quoted(layer.name);
  }
  return label;
}

std::vector<std::vector<bool>> ChooseMasks(const std::vector<Way>& showings,
                                           const MaskSelection& selection,
                                           const std::string& composition,
                                           const std::string& source) {
  std::vector<bool> layerMatched(selection.layers.size(), false);
  std::vector<bool> maskMatched(selection.masks.size(), false);
  std::vector<std::string> layersWithMasks;
  std::vector<std::string> masksOnChosen;
  std::vector<std::vector<bool>> chosen;
  std::size_t number = 0;
  for (const Way& way : showings) {
    const Layer& layer = way.layer();
    chosen.emplace_back(layer.masks.size(), false);
    // The export number of this showing's first mask, so first + m numbers a mask whether or not
    // its layer is chosen.
    const std::size_t first = number;
    number += layer.masks.size();
    const std::string label = way.Nested()
                                  ? WayLabel(way)
                                  : "#" + std::to_string(layer.position) + " " + Quoted(layer.name);
    // A label already listed is not listed again.
    if (std::find(layersWithMasks.begin(), layersWithMasks.end(), label) == layersWithMasks.end())
      layersWithMasks.push_back(label);
    // Layer patterns are checked against every showing, including those skipped below.
    for (std::size_t n = 0; n < selection.layers.size(); ++n) {
      for (const Step& step : way.steps()) {
        if (Matches(selection.layers[n], step.layer->name, step.layer->position))
          layerMatched[n] = true;
      }
    }
    // A skipped showing keeps an all-false row, and its masks are not offered in the mask list.
    if (!WayMatches(selection.layers, way)) continue;
    for (std::size_t m = 0; m < layer.masks.size(); ++m) {
      const std::string& name = layer.masks[m].name;
      masksOnChosen.push_back((way.Nested() ? WayLabel(way) : Quoted(layer.name)) + " #" +
                              std::to_string(m) + " " + Quoted(name));
      for (std::size_t n = 0; n < selection.masks.size(); ++n) {
        if (Matches(selection.masks[n], name, m)) maskMatched[n] = true;
      }
      // A mask needs both a matching name or index and, when numbers are picked, its number among
      // them.
      chosen.back()[m] = AnyMatches(selection.masks, name, m) && Picked(selection, first + m);
    }
  }
  // Layer errors are raised before mask errors.
  RefuseUnmatched(UnmatchedChoice::Of::kLayer, source, selection.layers, layerMatched,
                  "layer with masks in " + composition, "those are", layersWithMasks);
  RefuseUnmatched(UnmatchedChoice::Of::kMask, source, selection.masks, maskMatched,
                  "mask on the chosen layers", "their masks are", masksOnChosen);
  return chosen;
}

}  // namespace tarnwick::lottie
