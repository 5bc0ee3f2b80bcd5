/*
 * Runs the preview subcommand. Once OutputsOwnFiles accepts the settings path and --out, it reads
 * the text, parses it with ReadSettings and writes the drawing through an OutputFile. Any failure
 * before writing returns kExitUnusable; only a failed commit returns kExitFailed.
 */
#include "sim/program/PreviewCommand.h"

#include <iostream>

#include "files/ExitStatus.h"
#include "files/InputFile.h"
#include "files/OutputFile.h"
#include "settings/Preview.h"
#include "settings/SettingsReader.h"

namespace tarnwick::sim {
using files::kExitFailed;
using files::kExitSuccess;
using files::kExitUnusable;

using files::InputError;
using files::OutputFile;
using files::OutputsOwnFiles;
using files::ReadInputFile;

int RunPreview(const PreviewOptions& options) {
  if (!OutputsOwnFiles({{"the settings text", options.settings}}, {{"--out", options.out}})) {
    return kExitUnusable;
  }
  std::string text;
  try {
    text = ReadInputFile(options.settings);
  } catch (const InputError& error) {
    std::cerr << "tarnwick-sim: " << error.what() << "\n";
    return kExitUnusable;
  }
  settings::Settings read;
  try {
    read = settings::ReadSettings(text);
  } catch (const settings::SettingsError& error) {
    // The settings path leads the message because a SettingsError names only the line and column.
    std::cerr << "tarnwick-sim: " << options.settings << ": " << error.what() << "\n";
    return kExitUnusable;
  }
  OutputFile out;
  if (!out.Open(options.out)) return kExitUnusable;
  settings::WritePreview(out.stream(), read);
  return out.Commit() ? kExitSuccess : kExitFailed;
}

}  // namespace tarnwick::sim
