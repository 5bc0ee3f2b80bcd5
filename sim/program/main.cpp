// tarnwick-sim's command line: plays one host session of the module on a
// scene and prints what the module put on the clipboard; preview draws any
// settings text; lottie converts a Lottie file's masks; validate checks a
// build of the module. This file reads the command line and hands it to the
// subcommand; each subcommand's work is in its own library.
#include <CLI/CLI.hpp>
#include <iostream>
#include <new>
#include <string>

#include "converter/LottieCommand.h"
#include "converter/LottieOptions.h"
#include "files/ExitStatus.h"
#include "files/OutputFile.h"
#include "sim/program/PreviewCommand.h"
#include "sim/session/ModuleLoader.h"
#include "sim/session/PlayCommand.h"
#include "sim/session/ProcessLimits.h"
#include "sim/validate/Validator.h"
#include "tarnwick_config.h"

#ifndef _WIN32
#include "plugin/EntryPoint.h"
#endif

namespace {

// Upper bounds for --jobs and --time-limit; kMostSeconds is one week, 604800 seconds.
constexpr long long kMostJobs = 256;
constexpr double kMostSeconds = 7 * 24 * 3600;

// A count given on the command line, said plainly when it is out of range.
CLI::Validator WholeNumberFrom1To(long long most) {
  // CLI11 takes an empty string from the check as acceptance and any other string as the error to
  // print.
  return CLI::Validator(
      [most](std::string& given) {
        const std::string range = "must be a whole number from 1 to " + std::to_string(most);
        std::size_t used = 0;
        long long value = 0;
        try {
          // stoll skips leading spaces and takes a sign, and used counts the characters it took:
          // "4x" gives 4 with used 1, so the size test below refuses it as not a whole number.
          value = std::stoll(given, &used);
        } catch (const std::invalid_argument&) {
          return range + ", not " + given;
        } catch (const std::out_of_range&) {
          // A value such as 99999999999999999999, past long long, gets this message instead of a
          // bare range.
          return range + "; " + given + " is beyond it";
        }
        if (used != given.size()) return range + ", not " + given;
        // Below 1 is tested before above most, so "0" or "-3" read "must be at least 1" and "300"
        // reads "must be at most 256" for --jobs.
        if (value < 1) return std::string("must be at least 1");
        if (value > most) return "must be at most " + std::to_string(most);
        return std::string();
      },
      "N");
}

CLI::Validator SecondsAboveZero() {
  return CLI::Validator(
      [](std::string& given) {
        std::size_t used = 0;
        double value = 0;
        try {
          // Any failure of stod, invalid or out of range, leaves used at 0, so the single test
          // below refuses it.
          value = std::stod(given, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        // !(value > 0) also refuses NaN, for which every comparison is false; "inf" passes stod
        // but exceeds kMostSeconds; "1.5s" leaves used short of the size.
        if (used != given.size() || used == 0 || !(value > 0) || value > kMostSeconds) {
          return "must be a number of seconds above 0 and at most " +
                 std::to_string(static_cast<long long>(kMostSeconds)) + ", not " + given;
        }
        return std::string();
      },
      "SECONDS");
}

// The module's entry point linked into this program, or null where the
// module is a file to load.
EntryPointFuncType LinkedEntry() {
#ifdef _WIN32
  return nullptr;
#else
  return &EntryPointFunc;
#endif
}

// The module file loaded unless another is named: on Windows, the one
// installed beside this program; natively none, the module is linked in.
std::string DefaultModule() {
#ifdef _WIN32
  return tarnwick::sim::ModuleBesideThisProgram();
#else
  return std::string();
#endif
}

// A subcommand starts with its parent's footer; each states its own.
void StatusFooter(CLI::App* command, const std::string& statuses) {
  // This replaces the footer the subcommand took over from the top-level app, which describes
  // play's statuses.
  command->footer("Exit status: " + statuses);
}

// Play has no subcommand of its own: its options sit on the top-level app, and the scene is not
// marked required here because preview, lottie and validate run without it; Main demands it only
// when none of them was chosen.
void AddPlayOptions(CLI::App& app, tarnwick::sim::PlayOptions& options) {
  app.add_option("scene", options.scene, "the scene file (see docs/scene-format.md)");
  app.add_option("--report", options.report, "write a JSON report of the session to FILE")
      ->option_text("FILE");
  app.add_option("--preview", options.preview,
                 "draw the masks the command put on the clipboard, as SVG, to FILE")
      ->option_text("FILE.svg");
  app.add_flag("--trace", options.trace, "print every host call as it returns, on standard error");
#ifdef _WIN32
  app.add_option("--module", options.module,
                 "the module to load (default: " TARNWICK_MODULE_FILE " beside this program)")
      ->option_text("PATH");
#endif
  // A scene given as an absolute Unix path (under Wine) is not a /option.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", std::string("tarnwick-sim ") + TARNWICK_VERSION);
  app.footer(
      "Exit status: 0 every hook returned 0; 1 a hook returned non-zero; 2 the command line or "
      "scene cannot be used; 3 the simulator itself failed.");
}

// Both the settings text and --out are required, so CLI11 refuses a preview without either and
// Main turns that into kExitUnusable.
CLI::App* AddPreviewCommand(CLI::App& app, tarnwick::sim::PreviewOptions& options) {
  CLI::App* preview = app.add_subcommand(
      "preview",
      "Draws a settings text as SVG: an export, or a tool, .setting or .comp saved by Fusion.");
  preview->add_option("settings", options.settings, "the settings text")
      ->required()
      ->option_text("SETTINGS.txt");
  preview->add_option("--out", options.out, "the SVG to write")
      ->required()
      ->option_text("FILE.svg");
  StatusFooter(preview,
               "0 the picture was written; 2 the command line or the settings text cannot be "
               "used; 3 the picture could not be written.");
  return preview;
}

CLI::App* AddLottieCommand(CLI::App& app, tarnwick::converter::LottieOptions& options) {
  CLI::App* lottie = app.add_subcommand(
      "lottie",
      "Writes the masks of a Lottie file (the host's Lottie export) as Fusion settings text, "
      "each keyframe on its own frame, each layer's masks chained into its matte (the same as "
      "tarnwick-lottie).");
  lottie->add_option("file", options.file, "the Lottie file, or - for standard input")
      ->required()
      ->option_text("FILE.json");
  // Lottie's other options and its status footer come from the converter library.
  tarnwick::converter::AddLottieOptions(lottie, options);
  StatusFooter(lottie, tarnwick::converter::kLottieStatuses);
  return lottie;
}

// Which checks run, and where their inputs and results are.
void AddValidateSelection(CLI::App* validate, tarnwick::sim::ValidateOptions& options) {
  validate->add_flag("--list", options.list, "print the checks, one a line, and stop");
  validate->add_option("--check", options.checks, "run only this check (repeatable)")
      ->option_text("NAME");
  validate->add_option("--jobs", options.jobs, "checks run at once (default: the cores)")
      ->check(WholeNumberFrom1To(kMostJobs))
      ->option_text("N");
  validate->add_option("--json", options.json, "write the results as JSON to FILE")
      ->option_text("FILE");
  validate
      ->add_option("--examples", options.examples,
                   "the example scenes' folder (default: " + options.examples + ")")
      ->option_text("DIR");
  validate
      ->add_option("--scenes", options.scenes,
                   "more scenes for the fault sweeps (default: " + options.scenes + ")")
      ->option_text("DIR");
  // The callback stores the seconds only when --time-limit is given, so timeLimit otherwise keeps
  // its default and each check its own limit.
  validate
      ->add_option_function<double>(
          "--time-limit", [&options](double seconds) { options.timeLimit = seconds; },
          "seconds each check may take, instead of its own limit")
      ->check(SecondsAboveZero())
      ->option_text("SECONDS");
}

CLI::App* AddValidateCommand(CLI::App& app, tarnwick::sim::ValidateOptions& options) {
  // The defaults are set before AddValidateSelection, which writes them into the --examples and
  // --scenes help text.
  options.examples = TARNWICK_SOURCE_DIR "/examples";
  options.scenes = TARNWICK_SOURCE_DIR "/tests/scenes";
  CLI::App* validate = app.add_subcommand(
      "validate", "Runs the catalogue of checks against the module, each in a process of its own.");
  StatusFooter(validate,
               "0 nothing failed, crashed or timed out; 1 something did; 2 a bad command line, or "
               "a module file, examples folder or scenes folder that is not there; 3 the "
               "validator itself failed.");
  AddValidateSelection(validate, options);
#ifdef _WIN32
  validate
      ->add_option("--module", options.module,
                   "the module to check (default: " TARNWICK_MODULE_FILE " beside this program)")
      ->option_text("PATH");
#endif
  // How the validator starts a check in a process of its own.
  validate->add_option("--run-check", options.runCheck)->group("");
  validate->add_option("--result", options.resultFile)->group("");
  return validate;
}

int RunValidate(tarnwick::sim::ValidateOptions& options) {
  // An empty module means the default: on Windows the file beside this program, elsewhere still
  // empty, as the module is linked in and LinkedEntry supplies it.
  if (options.module.empty()) options.module = DefaultModule();
  try {
    // Any std::exception escaping the validator becomes one line prefixed with validate and
    // kExitFailed, instead of reaching main's generic catch.
    return tarnwick::sim::Validate(options, LinkedEntry());
  } catch (const std::exception& error) {
    std::cerr << "tarnwick-sim: validate: " << error.what() << "\n";
    return tarnwick::files::kExitFailed;
  }
}

}  // namespace

// Registers every option and subcommand on one app, parses, then runs the one subcommand chosen,
// or play when none was.
int Main(int argc, char** argv) {
  CLI::App app{"Plays one host session of the " TARNWICK_MENU_TEXT
               " module on a scene and prints the text the command put on the clipboard.",
               "tarnwick-sim"};
  tarnwick::sim::PlayOptions playOptions;
  tarnwick::sim::PreviewOptions previewOptions;
  tarnwick::converter::LottieOptions lottieOptions;
  lottieOptions.program = "tarnwick-sim";
  tarnwick::sim::ValidateOptions validateOptions;
  AddPlayOptions(app, playOptions);
  CLI::App* preview = AddPreviewCommand(app, previewOptions);
  CLI::App* lottie = AddLottieCommand(app, lottieOptions);
  CLI::App* validate = AddValidateCommand(app, validateOptions);
  try {
    app.parse(argc, argv);
    // Whether either folder was named on the command line is read from CLI11's counts, not from
    // the options, which already hold defaults.
    validateOptions.foldersGiven =
        validate->count("--examples") > 0 || validate->count("--scenes") > 0;
    // Without a subcommand the positional scene must be given; throwing CLI11's RequiredError here
    // routes it through the same message and status as any parse error.
    if (!*preview && !*validate && !*lottie && playOptions.scene.empty()) {
      throw CLI::RequiredError("scene");
    }
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help, version or error and returns 0 for --help and --version, non-zero
    // otherwise; every non-zero becomes kExitUnusable.
    const int status = app.exit(error);
    return status == 0 ? tarnwick::files::kExitSuccess : tarnwick::files::kExitUnusable;
  }
  if (*validate) return RunValidate(validateOptions);
  if (*preview) return tarnwick::sim::RunPreview(previewOptions);
  if (*lottie) return tarnwick::converter::RunLottie(lottieOptions);
  if (playOptions.module.empty()) playOptions.module = DefaultModule();
  return tarnwick::sim::RunPlay(playOptions, LinkedEntry());
}

int main(int argc, char** argv) {
  tarnwick::files::SetProgramName("tarnwick-sim");
  tarnwick::sim::LimitThisProcess();
  tarnwick::files::UseBinaryStandardStreams();
  // The last line of defence: whatever escapes (out of memory included) is
  // one line and status 3.
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "tarnwick-sim: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "tarnwick-sim: " << error.what() << "\n";
  } catch (...) {
    std::cerr << "tarnwick-sim: an unknown error\n";
  }
  // Reached only after one of the handlers above; each escape ends with kExitFailed.
  return tarnwick::files::kExitFailed;
}
