// Which of a composition's masks are converted: those shown through a layer
// matching any --layer on the way in (every layer when none is given) whose
// mask matches any --mask (every mask when none is given), and of those, on
// the page, the ones ticked.
#ifndef TARNWICK_LOTTIE_MASK_SELECTION_H
#define TARNWICK_LOTTIE_MASK_SELECTION_H

#include <optional>
#include <string>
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

// chosen[showing][mask index]. Throws LottieError for a --layer or --mask
// that matches nothing, naming it and what the composition has (at most
// ten, then a count); `composition` says which composition.
std::vector<std::vector<bool>> ChooseMasks(const std::vector<Way>& showings,
                                           const MaskSelection& selection,
                                           const std::string& composition);

// How a list names a showing's layers: `#4 "Door" > #0 "Hinge"`, each by
// its position in its composition and its name.
std::string WayLabel(const Way& way);

}  // namespace tarnwick::lottie

#endif
