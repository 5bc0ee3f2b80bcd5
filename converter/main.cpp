// tarnwick-lottie: the masks of Lottie files (the host's Lottie export) as
// Fusion settings text, for a command line on Linux or Windows: one file to
// standard output or --out, or many into --out-dir.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "converter/Batch.h"
#include "converter/LottieCommand.h"
#include "converter/LottieOptions.h"
#include "files/ExitStatus.h"
#include "files/OutputFile.h"
#include "tarnwick_config.h"

namespace {

using tarnwick::converter::BatchOptions;

// Adds the positional inputs, the per-file Lottie options (into options.each) and the flags used
// only with --out-dir.
void AddOptions(CLI::App& app, BatchOptions& options) {
  // Because this is required, parsing fails when no input is given, so later code can take
  // inputs.front().
  app.add_option("files", options.inputs,
                 "Lottie files, folders (their .json files) or - for standard input")
      ->required()
      ->option_text("FILE.json|FOLDER|- ...");
  tarnwick::converter::AddLottieOptions(&app, options.each);
  app.add_option(
         "--out-dir", options.outDir,
         "convert every file into DIR, as NAME.setting (several files or a folder need it); "
         "DIR is made if it is not there yet")
      ->option_text("DIR");
  // Mistake refuses this flag without --out-dir.
  app.add_flag("--reports", options.reports, "with --out-dir: NAME.report.json beside each text");
  app.add_flag("--previews", options.previews, "with --out-dir: NAME.svg beside each text");
  // The footer lists the shared exit statuses, since a batch exits with the worst status of its
  // files.
  app.footer(std::string("Exit status (the worst of the files'): ") +
             tarnwick::converter::kLottieStatuses);
}

// One file goes where --out, --report and --preview say; several (or a
// folder) into --out-dir.
std::string Mistake(const BatchOptions& options) {
  // With the error_code overload, a path that cannot be inspected counts as not a folder instead
  // of throwing.
  std::error_code error;
  // One input that is a folder counts as many, just as several inputs do. For example, a single
  // "anims" folder still needs --out-dir.
  const bool many =
      options.inputs.size() > 1 || std::filesystem::is_directory(options.inputs.front(), error);
  if (options.outDir.empty()) {
    if (many) return "several files (or a folder) are converted into --out-dir DIR";
    if (options.reports || options.previews) return "--reports and --previews go with --out-dir";
    return std::string();
  }
  // With --out-dir, a single-file output name would clash with the names derived from each input,
  // so the combination is refused rather than one of them being ignored.
  if (!options.each.out.empty() || !options.each.report.empty() || !options.each.preview.empty()) {
    return "with --out-dir, each file's outputs are named after it: --out, --report and "
           "--preview name one file's";
  }
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(
      "Writes the masks of Lottie files (the host's Lottie export) as Fusion settings "
      "text: one Polygon tool per mask with its mode, inversion and opacity, each "
      "layer's masks chained into its matte, each keyframe on its own frame; the masks "
      "inside precompositions too, where and while the composition shows them.",
      "tarnwick-lottie");
  app.set_version_flag("--version", std::string("tarnwick-lottie ") + TARNWICK_VERSION);
  // "/data/x.json" is a file, not an option, whatever the system.
  app.allow_windows_style_options(false);
  BatchOptions options;
  options.each.program = "tarnwick-lottie";
  tarnwick::files::SetProgramName("tarnwick-lottie");
  tarnwick::files::UseBinaryStandardStreams();
  AddOptions(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help, the version or the parse error, and returns 0 only for help and
    // version. Any other result is mapped to the "cannot be used" status.
    const int status = app.exit(error);
    return status == 0 ? tarnwick::files::kExitSuccess : tarnwick::files::kExitUnusable;
  }
  try {
    // The option combination is checked after parsing and before any file is read or written.
    const std::string mistake = Mistake(options);
    if (!mistake.empty()) {
      std::cerr << "tarnwick-lottie: " << mistake << "\n";
      return tarnwick::files::kExitUnusable;
    }
    // Only the batch path uses inputs beyond the first. The single-file path copies the one input
    // into each.file for RunLottie.
    if (!options.outDir.empty()) return tarnwick::converter::RunBatch(options);
    options.each.file = options.inputs.front();
    return tarnwick::converter::RunLottie(options.each);
  } catch (const std::bad_alloc&) {
    std::cerr << "tarnwick-lottie: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "tarnwick-lottie: " << error.what() << "\n";
  }
  // Reached only after one of the handlers above has reported, and gives the status for a failed
  // output or exhausted memory.
  return tarnwick::files::kExitFailed;
}
