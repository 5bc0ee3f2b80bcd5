// The page's converter: what tarnwick-sim lottie does, for the page's worker.
// The Lottie library, the module's writer and the preview, compiled to
// WebAssembly; the worker hands a file's bytes in and reads the results out.
#include <emscripten/emscripten.h>

#include <array>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lottie/Conversion.h"
#include "lottie/Report.h"
#include "sim/lottieview/ConversionPreview.h"

namespace {

// What the last conversion left, by the index the worker asks for.
enum Part { kText, kMessage, kReport, kPreview, kChoices, kMasks, kParts };
std::array<std::string, kParts> gParts;

enum Status { kConverted = 0, kNoMasks = 1, kUnusable = 2, kFailed = 3 };

// The page's ticks, "layer:mask,layer:mask"; "*" for every mask.
std::optional<std::vector<tarnwick::lottie::MaskPlace>> Picked(const std::string& ticks) {
  if (ticks == "*") return std::nullopt;
  std::vector<tarnwick::lottie::MaskPlace> places;
  std::istringstream list(ticks);
  std::string place;
  while (std::getline(list, place, ',')) {
    const std::size_t colon = place.find(':');
    if (colon == std::string::npos) continue;
    places.push_back({std::stoul(place.substr(0, colon)), std::stoul(place.substr(colon + 1))});
  }
  return places;
}

int Convert(const char* bytes, std::size_t size, const std::string& source,
            const tarnwick::lottie::ConversionOptions& options) {
  const tarnwick::lottie::LottieFile file =
      tarnwick::lottie::ReadLottieText(std::string_view(bytes, size), size, source);
  gParts[kChoices] = tarnwick::lottie::ChoicesJson(tarnwick::lottie::CompositionChoices(file));
  gParts[kMasks] = tarnwick::lottie::MasksJson(
      tarnwick::lottie::FindComposition(file, options.composition, source));
  const tarnwick::lottie::Conversion conversion(file, options, source);
  conversion.Write(
      [](const char* text, std::size_t length) { gParts[kText].assign(text, length); });
  gParts[kMessage] = tarnwick::lottie::Summary(conversion.report());
  gParts[kReport] = tarnwick::lottie::ReportJson(conversion.report());
  std::ostringstream svg;
  tarnwick::sim::WriteConversionPreview(svg, conversion);
  gParts[kPreview] = svg.str();
  return kConverted;
}

}  // namespace

extern "C" {

// Converts the file; the status as tarnwick-sim lottie's exit status, the
// message the line it prints (without the program's name).
// `tool` "polygon" or "bspline"; `ticks` the masks ticked ("layer:mask,..."),
// "*" for all; `names` nonzero for tools named after layer and mask.
EMSCRIPTEN_KEEPALIVE int tarnwick_convert(const char* bytes, std::size_t size, const char* source,
                                          const char* composition, int everyFrame, const char* tool,
                                          const char* ticks, int names) {
  for (std::string& part : gParts) std::string().swap(part);
  try {
    tarnwick::lottie::ConversionOptions options;
    options.composition = composition;
    options.everyFrame = everyFrame != 0;
    options.tool = tarnwick::lottie::ToolNamed(tool);
    options.selection.picked = Picked(ticks);
    options.names = names != 0;
    return Convert(bytes, size, source, options);
  } catch (const tarnwick::lottie::NoMasksError& error) {
    gParts[kMessage] = error.what();
    return kNoMasks;
  } catch (const tarnwick::lottie::LottieError& error) {
    gParts[kMessage] = error.what();
    return kUnusable;
  } catch (const std::bad_alloc&) {
    gParts[kMessage] = std::string(source) + ": out of memory";
  } catch (const std::exception& error) {
    gParts[kMessage] = std::string(source) + ": " + error.what();
  }
  gParts[kText].clear();
  return kFailed;
}

EMSCRIPTEN_KEEPALIVE const char* tarnwick_part(int part) {
  return gParts[static_cast<std::size_t>(part)].data();
}

EMSCRIPTEN_KEEPALIVE std::size_t tarnwick_part_size(int part) {
  return gParts[static_cast<std::size_t>(part)].size();
}

}  // extern "C"
