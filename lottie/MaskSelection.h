// Which of a composition's masks are converted: those on a layer matching
// any --layer (every layer when none is given) whose mask matches any
// --mask (every mask when none is given), and of those, on the page, the
// ones ticked.
#ifndef TARNWICK_LOTTIE_MASK_SELECTION_H
#define TARNWICK_LOTTIE_MASK_SELECTION_H

#include <optional>
#include <string>
#include <vector>

#include "lottie/model/Model.h"

namespace tarnwick::lottie {

struct MaskPlace {
  std::size_t layer = 0;  // its position in the composition's layer list
  std::size_t mask = 0;   // its index on the layer
};

struct MaskSelection {
  // A layer's name, or "#N" its position; a mask's name, or "#N" its index.
  std::vector<std::string> layers, masks;
  std::optional<std::vector<MaskPlace>> picked;  // none: every mask the names choose
};

// chosen[layer position][mask index]. Throws LottieError for a --layer or
// --mask that matches nothing, naming it and what the composition has (at
// most ten, then a count); `composition` says which composition.
std::vector<std::vector<bool>> ChooseMasks(const Composition& comp, const MaskSelection& selection,
                                           const std::string& composition);

}  // namespace tarnwick::lottie

#endif
