// A Lottie file converted as the tests need it: its whole text and its
// report, the file named "test.json".
#ifndef TARNWICK_TESTS_LOTTIE_SUPPORT_H
#define TARNWICK_TESTS_LOTTIE_SUPPORT_H

#include <string>

#include "lottie/Conversion.h"
#include "lottie/FrameView.h"

namespace tarnwick::tests {

struct LottieConverted {
  std::string text;
  lottie::ConversionReport report;
};

// Throws what the converter throws.
inline LottieConverted ConvertLottie(const std::string& json,
                                     const lottie::ConversionOptions& options = {}) {
  const lottie::LottieFile file = lottie::ReadLottieText(json, "test.json");
  lottie::Conversion conversion(file, options, "test.json");
  LottieConverted converted;
  conversion.Write(
      [&](const char* bytes, std::size_t size) { converted.text.append(bytes, size); });
  converted.report = conversion.report();
  return converted;
}

}  // namespace tarnwick::tests

#endif
