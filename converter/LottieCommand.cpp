#include "converter/LottieCommand.h"

#include <iostream>
#include <iterator>

#include "converter/CommandWords.h"
#include "files/ExitStatus.h"
#include "files/InputFile.h"
#include "files/OutputFile.h"
#include "lottie/Conversion.h"
#include "lottie/Outcome.h"
#include "lottie/Run.h"
#include "lottieview/ConversionPreview.h"

namespace tarnwick::converter {

using files::InputError;
using files::InputText;
using files::kExitFailed;
using files::kExitSuccess;
using files::kExitUnusable;
using files::OutputFile;
using files::OutputsOwnFiles;
using lottieview::WriteConversionFrame;
using lottieview::WriteConversionPreview;

namespace {

// What the run tells, on standard error: which masks from where, the keys,
// then what the text leaves out and the masks Fusion will move away from
// where the host draws them between the keys written, once each.
void Tell(const LottieOptions& options, const std::string& source, const lottie::RunTold& told,
          lottie::KeyPolicy keys) {
  const std::string& program = options.program;
  std::cerr << program << ": " << (options.fileInSummary ? source + ": " : std::string())
            << told.summary << "\n";
  std::cerr << program << ": " << KeysLineAsked(told.keys, keys) << "\n";
  for (const std::string& line : told.notCarried) {
    std::cerr << program << ": not carried: " << line << "\n";
  }
  for (const std::string& line : told.drifting) {
    std::cerr << program << ": " << DriftLineAsked(line) << "\n";
  }
}

// The file read whole, from standard input for "-".
lottie::LottieFile ReadFile(const std::string& path) {
  if (path != "-") {
    const InputText input(path);  // its bytes go once it is read
    return lottie::ReadLottieText(input.text(), input.readable(), path);
  }
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (std::cin.bad()) throw InputError("standard input: cannot be read");
  return lottie::ReadLottieText(text, "standard input");
}

lottie::ConversionOptions ConversionOptionsOf(const LottieOptions& options) {
  lottie::ConversionOptions conversion;
  conversion.composition = options.composition;
  conversion.keys = KeyPolicyNamed(options.keys);
  conversion.tolerance = options.tolerance;
  conversion.tool = ToolNamed(options.tool);
  conversion.selection.layers = options.layers;
  conversion.selection.masks = options.masks;
  conversion.names = options.names;
  return conversion;
}

bool OpenOutputs(const LottieOptions& options, OutputFile& out, OutputFile& report,
                 OutputFile& preview) {
  return out.Open(options.out.empty() ? "-" : options.out) &&
         (options.report.empty() || report.Open(options.report)) &&
         (options.preview.empty() || preview.Open(options.preview));
}

// The file read, converted and written out with what is asked beside the
// text: the exit status, when nothing stops it.
int Convert(const LottieOptions& options, const std::string& source) {
  const lottie::LottieFile file = ReadFile(options.file);
  const lottie::Conversion conversion(file, ConversionOptionsOf(options), source);
  // Opened once the file is known good, so a bad file costs no output.
  OutputFile out;
  OutputFile reportFile;
  OutputFile preview;
  if (!OpenOutputs(options, out, reportFile, preview)) return kExitUnusable;
  const lottie::RunTold told = lottie::Run(conversion, [&](const char* bytes, std::size_t size) {
    out.stream().write(bytes, static_cast<std::streamsize>(size));
  });
  if (!out.Commit()) return kExitFailed;
  Tell(options, source, told, conversion.report().keys);
  if (reportFile.is_open()) {
    reportFile.stream() << told.report;
    if (!reportFile.Commit()) return kExitFailed;
  }
  if (preview.is_open()) {
    if (options.frame) {
      WriteConversionFrame(preview.stream(), conversion, *options.frame);
    } else {
      WriteConversionPreview(preview.stream(), conversion);
    }
    if (!preview.Commit()) return kExitFailed;
  }
  return kExitSuccess;
}

}  // namespace

int RunLottie(const LottieOptions& options) {
  if (!OutputsOwnFiles(
          {{"the Lottie file", options.file}},
          {{"--out", options.out}, {"--report", options.report}, {"--preview", options.preview}})) {
    return kExitUnusable;
  }
  const std::string source = options.file == "-" ? "standard input" : options.file;
  int status = kExitSuccess;
  std::string line;
  lottie::Outcome outcome = lottie::Outcome::kConverted;
  try {
    outcome = lottie::Attempt(
        source, line, [&] { status = Convert(options, source); }, UnmatchedAsked);
  } catch (const InputError& error) {
    std::cerr << options.program << ": " << error.what() << "\n";
    return kExitUnusable;
  }
  if (outcome == lottie::Outcome::kConverted) return status;
  std::cerr << options.program << ": " << line << "\n";
  return static_cast<int>(outcome);
}

}  // namespace tarnwick::converter
