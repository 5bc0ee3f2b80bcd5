// Tools named after their layer and mask ("Face" and "Jaw": Face_Jaw), as a
// Fusion tool's name must be: a Lua name of letters, digits and
// underscores, not starting with a digit, unique in the text with the
// splines named after it.
#ifndef TARNWICK_LOTTIE_FUSION_TOOL_NAMES_H
#define TARNWICK_LOTTIE_FUSION_TOOL_NAMES_H

#include <set>
#include <string>
#include <string_view>

namespace tarnwick::lottie {

// The most characters a name takes from the file, before a number that
// keeps it unique.
constexpr std::size_t kMostNameFromFile = 100;

// Letters, digits and underscores: every other character (a byte of a
// non-ASCII letter included) an underscore, runs of them one, none at
// either end. Empty when nothing is left.
std::string NamePart(std::string_view text);

class ToolNames {
 public:
  // `layer`'s and `mask`'s parts joined by an underscore (a part with
  // nothing left is "Layer<layerPosition>" or "Mask<maskIndex>"), an
  // underscore before a leading digit, then "_2", "_3" ... until neither it
  // nor its splines' names (<name>Polyline, <name>Level) are taken.
  std::string Next(std::string_view layer, std::size_t layerPosition, std::string_view mask,
                   std::size_t maskIndex);

 private:
  bool Free(const std::string& name) const;
  std::set<std::string> taken_;
};

}  // namespace tarnwick::lottie

#endif
