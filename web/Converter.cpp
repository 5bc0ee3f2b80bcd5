// The page's converter: what tarnwick-lottie does, for the page's worker.
// The Lottie library, Fusion's writer and the preview, compiled to
// WebAssembly. The worker opens a file once (tarnwick_open keeps it read)
// and converts it as often as the choices change (tarnwick_convert), then
// reads the results out by part.
#include <emscripten/emscripten.h>

#include <array>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "converter/CommandWords.h"
#include "lottie/Conversion.h"
#include "lottie/Outcome.h"
#include "lottie/Report.h"
#include "lottie/Run.h"
#include "lottieview/ConversionPreview.h"

// Tells the page how far the work is: the phase (0 reading, 1 converting,
// 2 drawing) and the part of it done, posted from the worker as it goes.
EM_JS(void, tarnwick_progress, (int phase, double done), {
  self.postMessage({id : self.tarnwickRequest, progress : {phase, done}});
});

namespace {

// What the last call left, by the index the worker asks for.
enum Part { kText, kMessage, kReport, kPreview, kChoices, kMasks, kLegend, kFrame, kParts };
std::array<std::string, kParts> gParts;

using tarnwick::converter::KeyPolicyNamed;
using tarnwick::converter::KeysLineAsked;
using tarnwick::converter::ToolNamed;
using tarnwick::lottie::Outcome;
enum Phase { kReading = 0, kConverting = 1, kDrawing = 2 };

// The open file, read once, and the name it is told by; the last
// conversion of it, whose frames the page draws.
std::optional<tarnwick::lottie::LottieFile> gFile;
std::string gSource;
std::optional<tarnwick::lottie::Conversion> gConversion;

// The page's ticks, the masks' numbers in the export, "0,3,4"; "*" for
// every mask.
std::optional<std::vector<std::size_t>> Picked(const std::string& ticks) {
  if (ticks == "*") return std::nullopt;
  std::vector<std::size_t> numbers;
  std::istringstream list(ticks);
  std::string number;
  while (std::getline(list, number, ',')) {
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
        number.size() < 10) {
      numbers.push_back(std::stoul(number));
    }
  }
  return numbers;
}

void Convert(const tarnwick::lottie::ConversionOptions& options) {
  gParts[kMasks] = tarnwick::lottie::MasksJson(
      *gFile, tarnwick::lottie::FindComposition(*gFile, options.composition, gSource));
  tarnwick_progress(kConverting, 0);
  gConversion.reset();
  tarnwick::lottie::Conversion& conversion = gConversion.emplace(*gFile, options, gSource);
  // Room for the whole text at once, so it is not copied as it grows: an
  // upper bound, of which only what is written is ever touched; only a
  // guess, so memory that cannot grow that far leaves the text to grow.
  try {
    gParts[kText].reserve(conversion.TextBound());
  } catch (const std::bad_alloc&) {
  }
  tarnwick::lottie::RunTold told = tarnwick::lottie::Run(
      conversion, [](const char* text, std::size_t length) { gParts[kText].append(text, length); },
      [](double done) { tarnwick_progress(kConverting, done); });
  gParts[kMessage] = told.summary + "\n" + KeysLineAsked(told.keys, conversion.report().keys);
  gParts[kReport] = std::move(told.report);
  tarnwick_progress(kDrawing, 0);
  std::ostringstream svg;
  std::vector<std::string> legend = tarnwick::lottieview::WriteConversionPreview(
      svg, conversion, tarnwick::settings::Legend::kApart);
  for (const tarnwick::lottie::ToolReport& tool : conversion.report().tools) {
    legend.push_back(tarnwick::lottie::ToolKeysLine(tool));
  }
  gParts[kPreview] = svg.str();
  gParts[kLegend] = tarnwick::lottie::LinesJson(legend);
}

// Runs `work`, turning what it throws into the status and the one line
// tarnwick-lottie would give.
template <typename Work>
int Guarded(Work work) {
  for (std::string& part : gParts) std::string().swap(part);
  Outcome outcome = Outcome::kFailed;
  try {
    outcome = tarnwick::lottie::Attempt(gSource, gParts[kMessage], work,
                                        tarnwick::converter::UnmatchedAsked);
  } catch (const std::exception& error) {
    gParts[kMessage] = gSource + ": " + error.what();
  }
  if (outcome == Outcome::kFailed) gParts[kText].clear();
  return static_cast<int>(outcome);
}

}  // namespace

extern "C" {

// Reads the file and keeps it for the conversions that follow; the bytes
// are the caller's again when it returns. `readable` bytes may be read from
// `bytes` (at least `size`): 64 more spare the reader a copy of the file.
// The status as tarnwick-lottie's exit status; the message part the
// line it prints.
EMSCRIPTEN_KEEPALIVE int tarnwick_open(const char* bytes, std::size_t size, std::size_t readable,
                                       const char* source) {
  gConversion.reset();
  gFile.reset();
  gSource = source;
  return Guarded([&] {
    tarnwick_progress(kReading, 0);
    gFile = tarnwick::lottie::ReadLottieText(std::string_view(bytes, size), readable, gSource);
    gParts[kChoices] = tarnwick::lottie::ChoicesJson(tarnwick::lottie::CompositionChoices(*gFile));
  });
}

// Converts the open file. `keys` "fit", "host" or "every", `tolerance` in
// pixels; `tool` "polygon" or "bspline"; `ticks` the masks ticked
// (their numbers in the export, "0,3,..."), "*" for all; `names` nonzero for tools named after
// layer and mask.
EMSCRIPTEN_KEEPALIVE int tarnwick_convert(const char* composition, const char* keys,
                                          double tolerance, const char* tool, const char* ticks,
                                          int names) {
  return Guarded([&] {
    if (!gFile) throw tarnwick::lottie::LottieError(gSource + ": no file is open");
    tarnwick::lottie::ConversionOptions options;
    options.composition = composition;
    options.keys = KeyPolicyNamed(keys);
    options.tolerance =
        tarnwick::lottie::UsableTolerance(tolerance) ? tolerance : tarnwick::lottie::kDriftPixels;
    options.tool = ToolNamed(tool);
    options.selection.picked = Picked(ticks);
    options.names = names != 0;
    gParts[kChoices] = tarnwick::lottie::ChoicesJson(tarnwick::lottie::CompositionChoices(*gFile));
    Convert(options);
  });
}

// The last conversion at composition frame `frame`: each tool's outline as
// Fusion will move it and where the host draws it, as JSON in the frame
// part ([] when nothing is converted). Leaves the other parts as they are.
EMSCRIPTEN_KEEPALIVE int tarnwick_frame(double frame) {
  try {
    gParts[kFrame] =
        gConversion ? tarnwick::lottieview::FramePathsJson(*gConversion, frame) : std::string("[]");
    return static_cast<int>(Outcome::kConverted);
  } catch (const std::exception&) {
    gParts[kFrame] = "[]";
    return static_cast<int>(Outcome::kFailed);
  }
}

EMSCRIPTEN_KEEPALIVE const char* tarnwick_part(int part) {
  return gParts[static_cast<std::size_t>(part)].data();
}

EMSCRIPTEN_KEEPALIVE std::size_t tarnwick_part_size(int part) {
  return gParts[static_cast<std::size_t>(part)].size();
}

}  // extern "C"
