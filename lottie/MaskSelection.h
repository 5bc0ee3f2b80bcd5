// Which of a composition's masks are converted: those shown through a layer
// matching any of the layers named on the way in (every layer when none is
// named) whose mask matches any of the masks named (every mask when none is
// named), and of those, when masks are picked by number, the ones picked.
#ifndef TARNWICK_LOTTIE_MASK_SELECTION_H
#define TARNWICK_LOTTIE_MASK_SELECTION_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lottie/model/Model.h"
#include "lottie/scene/Way.h"

namespace tarnwick::lottie {

struct MaskSelection {
  // A layer's name, or "#N" its position in its composition; a mask's
  // name, or "#N" its index.
  std::vector<std::string> layers, masks;
  // By number in the whole composition's export; none: every mask the
  // names choose.
  std::optional<std::vector<std::size_t>> picked;
};

// A composition, layer or mask asked for that the file does not have. Its
// message names what was asked for in the library's words ("layer Head
// matches no layer with masks in ..."); a front end may name it in its own.
struct UnmatchedChoice : LottieError {
  enum class Of { kComposition, kLayer, kMask };
  // `source`: the file's name, said first, or empty; `rest`: what follows
  // the name asked for ("matches no ...; those are ...").
  UnmatchedChoice(Of of, const std::string& source, const std::string& wanted,
                  const std::string& rest);
  // The message with the choice called `name` ("--layer").
  std::string Said(std::string_view name) const;

  Of of;
  std::string source, wanted, rest;
};

// chosen[showing][mask index]. Throws UnmatchedChoice for a layer or mask
// asked for that matches nothing, naming `source`, it and what the
// composition has (at most ten, then a count); `composition` says which
// composition.
std::vector<std::vector<bool>> ChooseMasks(const std::vector<Way>& showings,
                                           const MaskSelection& selection,
                                           const std::string& composition,
                                           const std::string& source);

// How a list names a showing's layers: `#4 "Door" > #0 "Hinge"`, each by
// its position in its composition and its name.
std::string WayLabel(const Way& way);

}  // namespace tarnwick::lottie

#endif
