/*
 * Converts many Lottie files in one run. RunBatch first makes sure the output folder can be used,
 * then expands each input through FilesOf into the files it names. Within one call, a set of file
 * identities and a map of output stems together decide which files are skipped. Every remaining
 * file goes through RunLottie, writing to outDir/STEM.setting. The highest exit status seen is
 * returned.
 */
#include "converter/Batch.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <system_error>

#include "files/ExitStatus.h"
#include "files/InputFile.h"

namespace tarnwick::converter {

namespace {

namespace fs = std::filesystem;

// Where each file's outputs go: DIR/NAME.setting, named after the file.
std::string StemOf(const std::string& file) {
  // The stem drops the folder and only the last extension, so "a/b.lottie.json" writes to
  // "b.lottie.setting".
  return file == "-" ? std::string("standard-input") : fs::path(file).stem().string();
}

// The same file named twice is one file.
std::string Identity(const std::string& file) {
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(file, error);
  // When canonicalising fails, the name is used as given, so two spellings of that file count as
  // two files.
  return error ? file : canonical.string();
}

// The folder the outputs go into, made when it is not there yet (in a
// folder that is).
bool UsableFolder(const std::string& dir, const std::string& program) {
  std::error_code error;
  if (fs::is_directory(dir, error)) return true;
  const auto refuse = [&](const std::string& why) {
    std::cerr << program << ": --out-dir " << dir << ": " << why << "\n";
    return false;
  };
  // symlink_status refuses a file or a dangling link at that name, instead of following it.
  if (fs::exists(fs::symlink_status(dir, error))) {
    return refuse("is not a folder");
  }
  // A bare name has an empty parent, meaning the current folder, which is not checked.
  const fs::path parent = fs::path(dir).lexically_normal().parent_path();
  if (!parent.empty() && !fs::is_directory(parent, error)) {
    return refuse("its folder " + parent.string() + " does not exist");
  }
  // create_directory also returns false when the folder already exists, for example if something
  // else made it meanwhile, so the path is checked again before refusing.
  if (!fs::create_directory(dir, error)) {
    std::error_code again;
    if (!fs::is_directory(dir, again)) return refuse("cannot be made (" + error.message() + ")");
  }
  return true;
}

}  // namespace

std::vector<std::string> FilesOf(const std::string& input) {
  std::error_code error;
  // Anything that is not a folder, including a missing path, is passed on as a single file.
  if (input == "-" || !fs::is_directory(input, error)) return {input};
  const std::string problem = files::FolderProblem(input);
  if (!problem.empty()) throw files::InputError(problem);
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(input, error)) {
    const fs::path& path = entry.path();
    // Only the folder's direct entries are listed, and a folder named x.json is skipped.
    if (path.extension() == ".json" && !entry.is_directory(error)) found.push_back(path.string());
  }
  // Sorting by name makes the order of conversion independent of the listing order.
  std::sort(found.begin(), found.end());
  return found;
}

int RunBatch(const BatchOptions& options) {
  const std::string& program = options.each.program;
  if (!UsableFolder(options.outDir, program)) return files::kExitUnusable;
  int worst = files::kExitSuccess;
  std::set<std::string> seen;                  // files converted, by identity
  std::map<std::string, std::string> writers;  // each text's name, and whose it is
  for (const std::string& input : options.inputs) {
    std::vector<std::string> found;
    try {
      found = FilesOf(input);
    } catch (const files::InputError& error) {
      std::cerr << program << ": " << error.what() << "\n";
      worst = std::max(worst, files::kExitUnusable);
      continue;
    }
    if (found.empty()) std::cerr << program << ": " << input << ": holds no .json file\n";
    for (const std::string& file : found) {
      // A repeat of the same file is only a warning and leaves the worst status unchanged.
      if (!seen.insert(Identity(file)).second) {
        std::cerr << program << ": " << file << ": named twice; converted once\n";
        continue;
      }
      const std::string stem = StemOf(file);
      // For a/x.json then b/x.json, the first keeps x.setting and the second is left out with
      // kExitUnusable.
      const auto [taken, fresh] = writers.emplace(stem, file);
      if (!fresh) {
        std::cerr << program << ": " << file << ": its text would be " << stem << ".setting, which "
                  << taken->second << " writes; left out\n";
        worst = std::max(worst, files::kExitUnusable);
        continue;
      }
      LottieOptions each = options.each;
      each.file = file;
      each.fileInSummary = true;
      const fs::path base = fs::path(options.outDir) / stem;
      each.out = base.string() + ".setting";
      each.report = options.reports ? base.string() + ".report.json" : std::string();
      each.preview = options.previews ? base.string() + ".svg" : std::string();
      worst = std::max(worst, RunLottie(each));
    }
  }
  return worst;
}

}  // namespace tarnwick::converter
