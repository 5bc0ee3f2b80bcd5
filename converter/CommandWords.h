// The command line's words for what the Lottie library asks and says: the
// values --keys and --tool take, the option that names each choice, and
// what the lines add to say which option does what. The page takes the same
// values and says its choices as the command line's options, so that what
// it shows can be run again with tarnwick-lottie.
#ifndef TARNWICK_CONVERTER_COMMAND_WORDS_H
#define TARNWICK_CONVERTER_COMMAND_WORDS_H

#include <string>
#include <string_view>

#include "fusion/SettingsText.h"
#include "lottie/MaskSelection.h"
#include "lottie/fusion/KeyChoice.h"

namespace tarnwick::converter {

// --keys: "host", "every", anything else the fit.
inline lottie::KeyPolicy KeyPolicyNamed(std::string_view name) {
  if (name == "host") return lottie::KeyPolicy::kHost;
  if (name == "every") return lottie::KeyPolicy::kEvery;
  return lottie::KeyPolicy::kFit;
}

// --tool: "bspline" the B-spline tool, anything else the Polygon tool.
inline MaskTool ToolNamed(std::string_view name) {
  return name == "bspline" ? MaskTool::kBSpline : MaskTool::kPolygon;
}

// The keys line with the option that asks for its keys, where it is not
// the default: "... moved linearly between them (--keys host)".
inline std::string KeysLineAsked(const std::string& line, lottie::KeyPolicy keys) {
  switch (keys) {
    case lottie::KeyPolicy::kHost:
      return line + " (--keys host)";
    case lottie::KeyPolicy::kEvery:
      return line + " (--keys every)";
    case lottie::KeyPolicy::kFit:
      break;
  }
  return line;
}

// A drift line with what cures it.
inline std::string DriftLineAsked(const std::string& line) {
  return line + "; --keys fit (the default) with --tolerance 0.5 matches every frame";
}

// A choice that names nothing, said with the option that asked for it.
inline std::string UnmatchedAsked(const lottie::UnmatchedChoice& choice) {
  switch (choice.of) {
    case lottie::UnmatchedChoice::Of::kComposition:
      return choice.Said("--comp");
    case lottie::UnmatchedChoice::Of::kLayer:
      return choice.Said("--layer");
    case lottie::UnmatchedChoice::Of::kMask:
      return choice.Said("--mask");
  }
  return choice.what();
}

}  // namespace tarnwick::converter

#endif
