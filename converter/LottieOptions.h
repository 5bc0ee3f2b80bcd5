// The options of a Lottie conversion on a command line, the same words for
// tarnwick-lottie and tarnwick-sim lottie.
#ifndef TARNWICK_CONVERTER_LOTTIE_OPTIONS_H
#define TARNWICK_CONVERTER_LOTTIE_OPTIONS_H

#include <CLI/CLI.hpp>

#include "converter/LottieCommand.h"

namespace tarnwick::converter {

// Every option but the files: --comp, --tool, --layer, --mask, --names,
// --keys, --every-frame, --tolerance, --out, --report, --preview, --frame.
void AddLottieOptions(CLI::App* app, LottieOptions& options);

// The exit statuses, as the help's last lines say them.
constexpr const char* kLottieStatuses =
    "0 converted; 1 the composition has no mask; 2 the command line or the file cannot be used; "
    "3 an output could not be written, or memory ran out.";

}  // namespace tarnwick::converter

#endif
