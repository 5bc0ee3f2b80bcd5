// Helpers shared by the tests: files, the Lua harness, commands run.
#ifndef TARNWICK_TESTS_TEST_SUPPORT_H
#define TARNWICK_TESTS_TEST_SUPPORT_H

#include <string>

namespace tarnwick::tests {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Path of a file in the source tree.
std::string SourcePath(const std::string& relative);

struct HarnessResult {
  int status;
  std::string output;  // the harness's summary, or its message
};

// Runs the Lua harness on the text; status 0 when it loads as settings.
HarnessResult RunHarness(const std::string& text);

struct CommandRun {
  int status;  // the exit status, -1 when it did not exit
  std::string out, err;
};

// Runs a shell command line in the folder `dir`, keeping what it writes to
// standard error and to standard output (or sending the latter to the file
// `stdoutTo`, whose bytes are then not read back).
CommandRun RunCommand(const std::string& line, const std::string& dir,
                      const std::string& stdoutTo = "");

}  // namespace tarnwick::tests

#endif
