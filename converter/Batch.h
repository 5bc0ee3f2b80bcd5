// Many Lottie files at once: each converted into a folder as its own
// .setting (and report and preview, when asked), one line per file; a file
// that cannot be used is its own line and the others still convert.
#ifndef TARNWICK_CONVERTER_BATCH_H
#define TARNWICK_CONVERTER_BATCH_H

#include <string>
#include <vector>

#include "converter/LottieCommand.h"

namespace tarnwick::converter {

struct BatchOptions {
  LottieOptions each;               // the choices every file is converted with
  std::vector<std::string> inputs;  // files, folders (their *.json), or "-"
  std::string outDir;
  bool reports = false;   // NAME.report.json beside each text
  bool previews = false;  // NAME.svg beside each text
};

// The files an input names: itself, or a folder's *.json files in order of
// name. Throws files::InputError for a folder that cannot be listed.
std::vector<std::string> FilesOf(const std::string& input);

// The exit status is the worst of the files' (a finding 1, a mistake 2, a
// failure 3); 2 at once when the folder cannot take the outputs.
int RunBatch(const BatchOptions& options);

}  // namespace tarnwick::converter

#endif
