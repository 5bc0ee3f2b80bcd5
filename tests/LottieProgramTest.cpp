// tarnwick-lottie as people run it: one file to standard output or from a
// pipe, byte for byte tarnwick-sim lottie's text; a folder of files with a
// broken one among them; the mistakes a person makes with many files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/TestSupport.h"

namespace tarnwick {
namespace {

using Ran = tests::CommandRun;

// Every test works inside this one folder. SetUp empties and refills it, so nothing a run writes
// survives into the next test.
const std::string kScratch = ::testing::TempDir() + "/lottie-program";

// Runs one shell line, pipes included. kScratch is passed along so that the relative paths in each
// line, such as exports/window.json, are written against the scratch folder.
Ran RunLine(const std::string& line) {
  return tests::RunCommand(line, kScratch);
}

// Both executables and both source files come from build-time definitions. The copies in SetUp are
// made from these paths.
const std::string kProgram = TARNWICK_LOTTIE_EXE;
const std::string kSim = TARNWICK_SIM_EXE;
const std::string kExample = TARNWICK_TEST_SOURCE_DIR "/examples/lottie/moving-window.json";
const std::string kDalek = TARNWICK_TEST_SOURCE_DIR "/tests/lottie/lottie-web/dalek.json";

class LottieProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // remove_all comes first because copy_file refuses a target that already exists, so a file
    // left by an earlier run would make SetUp throw.
    std::filesystem::remove_all(kScratch);
    std::filesystem::create_directories(kScratch + "/exports");
    std::filesystem::create_directories(kScratch + "/other");
    std::filesystem::create_directories(kScratch + "/out");
    std::filesystem::copy_file(kExample, kScratch + "/exports/window.json");
    // dalek.json is copied into both exports and other. This gives two inputs with one base name,
    // for the case where both would write dalek.setting.
    std::filesystem::copy_file(kDalek, kScratch + "/exports/dalek.json");
    std::filesystem::copy_file(kDalek, kScratch + "/other/dalek.json");
    tests::WriteFile(kScratch + "/exports/broken.json", "{ \"fr\": 25,\n");
    tests::WriteFile(kScratch + "/exports/notes.txt", "not a Lottie file");
  }
};

TEST_F(LottieProgram, OneFileIsTarnwickSimLottiesText) {
  // tarnwick-sim's lottie subcommand gives the reference text. Both ways of running
  // tarnwick-lottie must print it byte for byte with the same options.
  const Ran sim = RunLine(kSim + " lottie exports/window.json --names --tool bspline");
  ASSERT_EQ(sim.status, 0) << sim.err;
  const struct {
    const char* what;
    std::string line;
  } cases[] = {
      {"a file", kProgram + " exports/window.json --names --tool bspline"},
      {"a pipe", "cat exports/window.json | " + kProgram + " - --names --tool bspline"},
  };
  // Each case names the input differently, with "-" reading standard input in the pipe case, and
  // each must still print the reference text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran ran = RunLine(c.line);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, sim.out);
    // rfind from position 0 only matches at the first character. So this checks that the summary
    // opens the error stream, not merely that it appears somewhere in it.
    EXPECT_EQ(ran.err.rfind("tarnwick-lottie: 2 masks from the main composition", 0), 0u)
        << ran.err;
  }
}

TEST_F(LottieProgram, AFolderConvertsAroundItsBrokenFile) {
  // A folder is given instead of files. With --reports and --previews, each good file also gives a
  // .report.json and a .svg beside its .setting.
  const Ran ran = RunLine(kProgram + " exports --out-dir out --reports --previews");
  EXPECT_EQ(ran.status, 2) << ran.err;  // the worst of them: the broken file
  EXPECT_NE(ran.err.find("exports/broken.json: line 2, column 1: not JSON"), std::string::npos)
      << ran.err;
  EXPECT_NE(ran.err.find("exports/dalek.json: 11 masks"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("exports/window.json: 2 masks"), std::string::npos) << ran.err;
  for (const char* made : {"dalek.setting", "dalek.report.json", "dalek.svg", "window.setting"}) {
    EXPECT_TRUE(std::filesystem::exists(kScratch + "/out/" + made)) << made;
  }
  // No output is expected from the file that failed to read, nor from the file not ending in
  // .json.
  EXPECT_FALSE(std::filesystem::exists(kScratch + "/out/broken.setting"));
  EXPECT_FALSE(std::filesystem::exists(kScratch + "/out/notes.setting"));
  // The batch's .setting is compared with tarnwick-sim's default text, since this run passes
  // neither --names nor --tool.
  EXPECT_EQ(tests::ReadFile(kScratch + "/out/window.setting"),
            RunLine(kSim + " lottie exports/window.json").out);
}

// A batch into a folder not made yet makes it, as people expect.
TEST_F(LottieProgram, AFolderNotMadeYetIsMade) {
  std::filesystem::remove_all(kScratch + "/fresh");
  // Both files are named directly while fresh is absent, so the run must make the folder itself
  // before writing into it.
  const Ran ran = RunLine(kProgram + " exports/window.json exports/dalek.json --out-dir fresh");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(std::filesystem::exists(kScratch + "/fresh/window.setting"));
  EXPECT_TRUE(std::filesystem::exists(kScratch + "/fresh/dalek.setting"));
  std::filesystem::remove_all(kScratch + "/fresh");
}

TEST_F(LottieProgram, MistakesWithManyFilesAreOneLineEach) {
  const struct {
    const char* what;
    std::string arguments;
    int status;
    const char* said;
    std::vector<std::string> made;
  } cases[] = {
      {"two files without a folder",
       "exports/window.json exports/dalek.json",
       2,
       "several files (or a folder) are converted into --out-dir DIR",
       {}},
      {"a folder that is a file",
       "exports/window.json --out-dir exports/window.json",
       2,
       "--out-dir exports/window.json: is not a folder",
       {}},
      {"a folder the system cannot make",
       "exports/window.json --out-dir out/" + std::string(300, 'x'),
       2,
       "cannot be made",
       {}},
      {"a policy of keys there is not", "exports/window.json --keys some", 2, "--keys", {}},
      {"a tolerance of nothing", "exports/window.json --tolerance 0", 2, "--tolerance", {}},
      {"every frame and another policy",
       "exports/window.json --keys host --every-frame",
       2,
       "excludes",
       {}},
      {"a folder in a folder not made",
       "exports/window.json --out-dir nowhere/out",
       2,
       "--out-dir nowhere/out: its folder nowhere does not exist",
       {}},
      {"--out with --out-dir",
       "exports/window.json --out-dir out --out x.setting",
       2,
       "--out, --report and --preview name one file's",
       {}},
      {"one file named twice",
       "exports/window.json exports/../exports/window.json --out-dir out",
       0,
       "named twice; converted once",
       {"window.setting"}},
      {"two files of one name",
       "exports/dalek.json other/dalek.json --out-dir out",
       2,
       "other/dalek.json: its text would be dalek.setting, which exports/dalek.json writes",
       {"dalek.setting"}},
      {"a tool Fusion's masks are not", "exports/window.json --tool circle", 2, "--tool", {}},
      {"--reports without a folder",
       "exports/window.json --reports",
       2,
       "--reports and --previews go with --out-dir",
       {}},
      {"a missing file among good ones",
       "missing.json exports/window.json --out-dir out",
       2,
       "missing.json: does not exist",
       {"window.setting"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied for each case, so the listing holds only what that case wrote. Cases
    // whose --out-dir points elsewhere expect it to stay empty.
    std::filesystem::remove_all(kScratch + "/out");
    std::filesystem::create_directories(kScratch + "/out");
    // Each case is recognised by a substring of standard error. Status 2 marks a refusal, while
    // naming one file twice, even through "..", only warns and exits 0.
    const Ran ran = RunLine(kProgram + " " + c.arguments);
    EXPECT_EQ(ran.status, c.status) << ran.err;
    EXPECT_NE(ran.err.find(c.said), std::string::npos) << ran.err;
    std::vector<std::string> made;
    // directory_iterator visits entries in no set order. Every case expects at most one file, so
    // comparing the vectors does not depend on that order.
    for (const auto& entry : std::filesystem::directory_iterator(kScratch + "/out")) {
      made.push_back(entry.path().filename().string());
    }
    // A missing input or a clash of names still lets the other files through, as the made lists
    // show, while the status reports the failure.
    EXPECT_EQ(made, c.made);
  }
}

}  // namespace
}  // namespace tarnwick
