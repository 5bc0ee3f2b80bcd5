// Arbitrary bytes as a Lottie file, through what tarnwick-lottie does: both
// readers read it alike, the file is refused with one line, or converted with each way of choosing
// keys, in either of Fusion's tools. A fit never leaves the host by more
// than its tolerance on a frame it measured, and no handle leaves its
// keys' values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "lottie/Conversion.h"
#include "lottie/FrameView.h"
#include "lottie/model/Json.h"
#include "tests/LottieSupport.h"

namespace {

// Keeps each input quick: a file may ask for millions of frames of a mask.
constexpr std::size_t kMostPointLines = 200000;
// And its frames measured for drift, each a whole outline evaluated.
constexpr double kMostFrames = 2000;

// Every handle between its key's value and its neighbour's.
void CheckHandles(const std::vector<tarnwick::lottie::MotionKey>& keys) {
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const auto value = static_cast<double>(k);
    if (keys[k].left && !((*keys[k].left)[1] >= value - 1 && (*keys[k].left)[1] <= value)) {
      std::abort();
    }
    if (keys[k].right && !((*keys[k].right)[1] >= value && (*keys[k].right)[1] <= value + 1)) {
      std::abort();
    }
  }
}

void Convert(const tarnwick::lottie::LottieFile& file, tarnwick::lottie::KeyPolicy keys,
             tarnwick::MaskTool tool) {
  try {
    tarnwick::lottie::ConversionOptions options;
    options.keys = keys;
    options.tool = tool;
    options.names = tool == tarnwick::MaskTool::kBSpline;  // names from the file's own text
    tarnwick::lottie::Conversion conversion(file, options, "input");
    if (conversion.report().pointLines > kMostPointLines) return;
    const tarnwick::lottie::CompositionReport& comp = conversion.report().composition;
    if (comp.lastFrame - comp.firstFrame < kMostFrames) {
      (void)tarnwick::lottie::AtFrame(conversion, comp.firstFrame + 0.5);
    }
    for (std::size_t t = 0; t < conversion.report().tools.size(); ++t) {
      CheckHandles(conversion.Keys(t));
      const bool fit = keys == tarnwick::lottie::KeyPolicy::kFit;
      if (fit && !conversion.report().tools[t].drift.ranges.empty()) std::abort();
    }
    std::size_t size = 0;
    conversion.Write([&](const char*, std::size_t bytes) { size += bytes; });
    if (size == 0) std::abort();  // a text always has its head and tail
  } catch (const tarnwick::lottie::LottieError& error) {
    if (std::string(error.what()).find('\n') != std::string::npos) std::abort();
  }
}

// The quick reader and the careful one accept the same texts and read
// them into the same document.
void CheckReadersAgree(const std::string& text) {
  std::optional<std::string> quick;
  std::optional<std::string> careful;
  try {
    quick = tarnwick::tests::JsonText(
        tarnwick::lottie::JsonDocument::Parse(text, text.size(), "input").Root());
  } catch (const tarnwick::lottie::LottieError&) {
  }
  try {
    careful = tarnwick::tests::JsonText(
        tarnwick::lottie::JsonDocument::ParseCarefully(text, "input").Root());
  } catch (const tarnwick::lottie::LottieError&) {
  }
  if (quick != careful) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckReadersAgree(text);
  try {
    const tarnwick::lottie::LottieFile file = tarnwick::lottie::ReadLottieText(text, "input");
    Convert(file, tarnwick::lottie::KeyPolicy::kFit, tarnwick::MaskTool::kPolygon);
    Convert(file, tarnwick::lottie::KeyPolicy::kEvery, tarnwick::MaskTool::kPolygon);
    Convert(file, tarnwick::lottie::KeyPolicy::kHost, tarnwick::MaskTool::kPolygon);
    Convert(file, tarnwick::lottie::KeyPolicy::kFit, tarnwick::MaskTool::kBSpline);
  } catch (const tarnwick::lottie::LottieError& error) {
    if (std::string(error.what()).find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
