/*
 * Turns layer and mask names into tool names of ASCII letters, digits and underscores. Next
 * numbers a repeat instead of reusing it, checking with Free against a set of every name handed
 * out along with its Polyline and Level spline names.
 */
#include "lottie/fusion/ToolNames.h"

namespace tarnwick::lottie {

namespace {

bool NameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The spline names a tool's name brings with it.
constexpr const char* kSplineSuffixes[] = {"Polyline", "Level"};

}  // namespace

std::string NamePart(std::string_view text) {
  std::string part;
  for (const char c : text) {
    const char kept = NameCharacter(c) ? c : '_';
    // Skipping an underscore at the start or after another keeps runs as one and none leading:
    // "a--b" gives "a_b".
    if (kept == '_' && (part.empty() || part.back() == '_')) continue;
    part += kept;
  }
  while (!part.empty() && part.back() == '_') part.pop_back();
  return part;
}

bool ToolNames::Free(const std::string& name) const {
  if (taken_.count(name) != 0) return false;
  for (const char* suffix : kSplineSuffixes) {
    // A name is refused when its spline names are taken too, so an earlier tool named XLevel
    // blocks a new X.
    if (taken_.count(name + suffix) != 0) return false;
  }
  return true;
}

std::string ToolNames::Next(std::string_view layer, std::size_t layerPosition,
                            std::string_view mask, std::size_t maskIndex) {
  std::string layerPart = NamePart(layer);
  std::string maskPart = NamePart(mask);
  if (layerPart.empty()) layerPart = "Layer" + std::to_string(layerPosition);
  if (maskPart.empty()) maskPart = "Mask" + std::to_string(maskIndex);
  std::string base = layerPart + "_" + maskPart;
  if (base.front() >= '0' && base.front() <= '9') base.insert(0, 1, '_');
  // A cut can end on an underscore, which the next line strips.
  if (base.size() > kMostNameFromFile) base.resize(kMostNameFromFile);
  while (base.back() == '_') base.pop_back();  // never empty: the first part has a letter or digit
  std::string name = base;
  // With Face_Jaw taken, this tries Face_Jaw_2, then Face_Jaw_3.
  for (std::size_t n = 2; !Free(name); ++n) name = base + "_" + std::to_string(n);
  taken_.insert(name);
  for (const char* suffix : kSplineSuffixes) taken_.insert(name + suffix);
  return name;
}

}  // namespace tarnwick::lottie
