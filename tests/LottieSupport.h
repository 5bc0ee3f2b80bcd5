// A Lottie file converted as the tests need it: its whole text and its
// report, the file named "test.json".
#ifndef TARNWICK_TESTS_LOTTIE_SUPPORT_H
#define TARNWICK_TESTS_LOTTIE_SUPPORT_H

#include <iomanip>
#include <sstream>
#include <string>

#include "lottie/Conversion.h"
#include "lottie/FrameView.h"

namespace tarnwick::tests {

// A 40 x 40 square outline, as a Lottie file keeps one.
constexpr const char* kSquare =
    R"({"c":true,"v":[[0,0],[40,0],[40,40],[0,40]],"i":[[0,0],[0,0],[0,0],[0,0]],"o":[[0,0],[0,0],[0,0],[0,0]]})";
// Eased as the host's "easy ease": slow at both ends; and linear.
constexpr const char* kEase = R"("o":{"x":[0.33],"y":[0]},"i":{"x":[0.67],"y":[1]})";
constexpr const char* kLinear = R"("o":{"x":[0],"y":[0]},"i":{"x":[1],"y":[1]})";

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

// A value of a read document written back as compact JSON, numbers to 17
// digits: two readers agree when they write the same.
inline std::string JsonText(lottie::JsonValue value) {
  switch (value.kind()) {
    case lottie::JsonKind::kNull:
      return "null";
    case lottie::JsonKind::kBool:
      return value.Bool() ? "true" : "false";
    case lottie::JsonKind::kNumber: {
      std::ostringstream number;
      number << std::setprecision(17) << value.Number();
      return number.str();
    }
    case lottie::JsonKind::kString:
      return "\"" + std::string(value.String()) + "\"";
    case lottie::JsonKind::kArray: {
      std::string text = "[";
      for (const lottie::JsonValue& element : value.Elements()) {
        text += (text.size() > 1 ? "," : "") + JsonText(element);
      }
      return text + "]";
    }
    case lottie::JsonKind::kObject:
      break;
  }
  std::string text = "{";
  for (const auto& [name, member] : value.Members()) {
    text += (text.size() > 1 ? ",\"" : "\"") + std::string(name) + "\":" + JsonText(member);
  }
  return text + "}";
}

}  // namespace tarnwick::tests

#endif
