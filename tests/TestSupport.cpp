/*
 * Test helpers for files and child processes: ReadFile and WriteFile move whole files as raw
 * bytes, and SourcePath roots a relative path at TARNWICK_SOURCE_DIR. On POSIX, RunHarness writes
 * the text to a fresh temporary file, runs the Lua harness on it with standard error merged into
 * the output, then deletes the file. RunCommand runs a shell line in a folder, sending its streams
 * to files that it reads back.
 */
#include "tests/TestSupport.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarnwick::tests {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string SourcePath(const std::string& relative) {
  return std::string(TARNWICK_SOURCE_DIR) + "/" + relative;
}

#ifndef _WIN32
HarnessResult RunHarness(const std::string& text) {
  char path[] = "/tmp/tarnwick-harness-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    return {-1, "cannot create a temporary file"};
  }
  // Only the unique name is needed here; WriteFile reopens the file by its path.
  close(fd);
  WriteFile(path, text);
  const std::string command =
      "lua5.4 " + SourcePath("tests/fusion_harness.lua") + " " + path + " 2>&1";
  HarnessResult result{0, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    unlink(path);
    return {-1, "cannot run lua5.4"};
  }
  char chunk[4096];
  std::size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
    result.output.append(chunk, got);
  }
  // pclose waits for lua5.4 and returns its raw wait status, which is zero only for a normal exit
  // with status 0.
  result.status = pclose(pipe);
  unlink(path);
  return result;
}

CommandRun RunCommand(const std::string& line, const std::string& dir,
                      const std::string& stdoutTo) {
  const std::string out = stdoutTo.empty() ? dir + "/command.out" : stdoutTo;
  const std::string command =
      "cd " + dir + " && " + line + " >" + out + " 2>" + dir + "/command.err";
  const int raw = std::system(command.c_str());
  // A command ended by a signal gives -1 rather than an exit code.
  CommandRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", ReadFile(dir + "/command.err")};
  if (stdoutTo.empty()) run.out = ReadFile(out);
  return run;
}
#endif

}  // namespace tarnwick::tests
