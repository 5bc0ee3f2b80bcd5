// Which keys each tool is written with: the fit keeps the host's keys and
// adds only what keeps Fusion within the tolerance on every frame the
// layer is shown, the host's easing on the keys' handles; every frame and
// the host's keys alone as asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lottie/Conversion.h"
#include "lottie/FrameView.h"
#include "tests/LottieSupport.h"
#include "tests/TestSupport.h"

namespace tarnwick {
namespace {

using lottie::KeyPolicy;

// Wider, with a handle, so handles' ends are measured too.
constexpr const char* kWide =
    R"({"c":true,"v":[[0,0],[80,0],[80,40],[0,40]],"i":[[0,10],[0,0],[0,0],[0,0]],"o":[[0,0],[0,0],[0,0],[0,0]]})";
using tests::kEase;
using tests::kLinear;
using tests::kSquare;
constexpr const char* kHold = R"("h":1)";

std::string Still(const char* outline) {
  return std::string(R"({"a":0,"k":)") + outline + "}";
}

// Two keys of a property at the given times ("7.1997" as the file has it).
std::string Keys(const std::string& first, const std::string& second, const std::string& from,
                 const std::string& to, const std::string& easing) {
  return R"({"a":1,"k":[{"t":)" + from + R"(,"s":[)" + first + "]," + easing + R"(},{"t":)" + to +
         R"(,"s":[)" + second + "]}]}";
}

// A 200 x 100 composition of frames 0 to 29 at 30 fps, one layer shown
// from `in` to before `out`.
std::string FileOf(const std::string& outline, const std::string& transform, int in = 0,
                   int out = 30) {
  return R"({"fr":30,"ip":0,"op":30,"w":200,"h":100,"layers":[{"ind":1,"nm":"L","ip":)" +
         std::to_string(in) + R"(,"op":)" + std::to_string(out) + R"(,"ks":{)" + transform +
         R"(},"masksProperties":[{"mode":"a","pt":)" + outline + "}]}]}";
}

struct Keyed {
  std::vector<int32_t> frames;
  std::size_t eased = 0;
  double farthest = 0;  // the most Fusion leaves the host on a frame shown, pixels
  std::string text;
};

Keyed Convert(const std::string& json, KeyPolicy policy, double tolerance = 0.5,
              MaskTool tool = MaskTool::kPolygon, std::array<int, 2> shown = {0, 29}) {
  const lottie::LottieFile file = lottie::ReadLottieText(json, "test.json");
  lottie::ConversionOptions options;
  options.keys = policy;
  options.tolerance = tolerance;
  options.tool = tool;
  const lottie::Conversion conversion(file, options, "test.json");
  Keyed keyed;
  keyed.frames = conversion.report().tools[0].frames;
  keyed.eased = conversion.report().tools[0].eased;
  // Every handle between its key's value and its neighbour's.
  const std::vector<lottie::MotionKey>& keys = conversion.Keys(0);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const auto value = static_cast<double>(k);
    if (keys[k].left) {
      EXPECT_TRUE((*keys[k].left)[1] >= value - 1 && (*keys[k].left)[1] <= value);
    }
    if (keys[k].right) {
      EXPECT_TRUE((*keys[k].right)[1] >= value && (*keys[k].right)[1] <= value + 1);
    }
  }
  for (int frame = shown[0]; frame <= shown[1]; ++frame) {
    const std::vector<lottie::ToolAtFrame> at = lottie::AtFrame(conversion, frame);
    keyed.farthest = std::max(keyed.farthest, lottie::Apart(at[0].fusion, at[0].host, 200, 100));
  }
  conversion.Write([&](const char* bytes, std::size_t size) { keyed.text.append(bytes, size); });
  return keyed;
}

using Frames = std::vector<int32_t>;

TEST(LottieKeys, TheFitKeepsTheHostsKeysAndAddsWhatFusionNeeds) {
  const std::string eased = Keys(kSquare, kWide, "0", "10", kEase);
  const std::string moving = R"("p":)" + Keys("50,20,0", "130,60,0", "0", "10", kLinear);
  const std::string easedMove = R"("p":)" + Keys("50,20,0", "130,60,0", "0", "10", kEase);
  const std::string stillThenMoving = std::string(R"("p":{"a":1,"k":[{"t":0,"s":[50,20,0],)") +
                                      kLinear + R"(},{"t":3,"s":[50,20,0],)" + kLinear +
                                      R"(},{"t":13,"s":[130,60,0]}]})";
  const std::string turning = R"("p":{"a":0,"k":[100,50,0]},"a":{"a":0,"k":[20,20,0]},"r":)" +
                              Keys("0", "180", "0", "20", kLinear);
  const struct {
    const char* what;
    std::string json;
    Frames frames;  // empty: more than the host's, checked by `more`
    std::size_t eased;
    std::size_t more;  // at least this many keys
    std::array<int, 2> shown = {0, 29};
  } cases[] = {
      {"an eased outline: two keys, the ease on their handles", FileOf(eased, ""), {0, 10}, 1, 0},
      {"a linear outline: the host's two keys",
       FileOf(Keys(kSquare, kWide, "0", "10", kLinear), ""),
       {0, 10},
       0,
       0},
      {"a still outline on a layer moving linearly", FileOf(Still(kSquare), moving), {0, 10}, 0, 0},
      {"the same move eased: its ease on the handles",
       FileOf(Still(kSquare), easedMove),
       {0, 10},
       1,
       0},
      {"an eased outline on a move eased alike: one curve for both",
       FileOf(eased, easedMove),
       {0, 10},
       1,
       0},
      {"a held outline steps", FileOf(Keys(kSquare, kWide, "0", "10", kHold), ""), {0, 10}, 0, 0},
      {"a turning layer: keys added", FileOf(Still(kSquare), turning), {}, 0, 5},
      {"a held key between frames: the frame before and after it",
       FileOf(Keys(kSquare, kWide, "0", "7.1997", kHold), ""),
       {0, 7, 8},
       0,
       0},
      {"a layer shown for part of the time is fitted there only",
       FileOf(Still(kSquare), turning, 5, 8),
       {5, 7},
       0,
       0,
       {5, 7}},
      {"a layer shown only after its move: one key where it is shown",
       FileOf(Still(kSquare), turning, 25, 30),
       {25},
       0,
       0,
       {25, 29}},
      {"a layer still before the outline's first key: nothing added before it",
       FileOf(Keys(kSquare, kWide, "3", "13", kLinear), stillThenMoving),
       {3, 13},
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Keyed fit = Convert(c.json, KeyPolicy::kFit, 0.5, MaskTool::kPolygon, c.shown);
    if (!c.frames.empty()) {
      EXPECT_EQ(fit.frames, c.frames);
    }
    EXPECT_GE(fit.frames.size(), c.more);
    EXPECT_EQ(fit.eased, c.eased);
    EXPECT_LE(fit.farthest, 0.5);
    const Keyed every = Convert(c.json, KeyPolicy::kEvery, 0.5, MaskTool::kPolygon, c.shown);
    EXPECT_LE(fit.frames.size(), every.frames.size());
    EXPECT_LE(every.farthest, 1e-9);
  }
}

// Fusion's spline runs along the host's own cubic: to a billionth of a
// pixel on every frame, the handles where the ease puts them, and keys
// whose handles are not a third of the way are not called linear.
TEST(LottieKeys, TheHostsEaseRidesOnTheHandles) {
  const Keyed fit = Convert(FileOf(Keys(kSquare, kWide, "0", "10", kEase), ""), KeyPolicy::kFit);
  EXPECT_LE(fit.farthest, 1e-9);
  EXPECT_NE(fit.text.find("[0] = { 0, RH = { 3.3, 0 }, Flags = { LockedY = true }"),
            std::string::npos);
  EXPECT_NE(fit.text.find("[10] = { 1, LH = { 6.7, 1 }, Flags = { LockedY = true }"),
            std::string::npos);
  const Keyed held = Convert(FileOf(Keys(kSquare, kWide, "0", "10", kHold), ""), KeyPolicy::kFit);
  EXPECT_NE(held.text.find("[0] = { 0, Flags = { StepOut = true, LockedY = true }"),
            std::string::npos);
  EXPECT_NE(held.text.find("[10] = { 1, Flags = { Linear = true, LockedY = true }"),
            std::string::npos);
  EXPECT_LE(held.farthest, 1e-9);
}

// A larger tolerance needs fewer keys; each stays within its own.
TEST(LottieKeys, TheToleranceBoundsEveryFrame) {
  const std::string json = FileOf(
      Still(kSquare), R"("p":{"a":0,"k":[100,50,0]},"r":)" + Keys("0", "270", "0", "29", kEase));
  std::size_t previous = SIZE_MAX;
  for (const double tolerance : {0.1, 0.5, 2.0, 10.0}) {
    SCOPED_TRACE(tolerance);
    const Keyed fit = Convert(json, KeyPolicy::kFit, tolerance);
    EXPECT_LE(fit.farthest, tolerance);
    EXPECT_LT(fit.frames.size(), previous);
    previous = fit.frames.size();
  }
}

// A key between frames: every way exact on every frame but the host's own
// keys, which Fusion moves linearly from the frame the key is written on.
TEST(LottieKeys, AKeyBetweenFramesIsExactWhereverItFalls) {
  const std::string json = FileOf(Keys(kSquare, kWide, "0", "7.1997", kHold), "");
  const struct {
    KeyPolicy policy;
    MaskTool tool;
    bool exact;
  } cases[] = {
      {KeyPolicy::kFit, MaskTool::kPolygon, true},   {KeyPolicy::kFit, MaskTool::kBSpline, true},
      {KeyPolicy::kEvery, MaskTool::kPolygon, true}, {KeyPolicy::kEvery, MaskTool::kBSpline, true},
      {KeyPolicy::kHost, MaskTool::kPolygon, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.policy) * 10 + static_cast<int>(c.tool));
    const Keyed keyed = Convert(json, c.policy, 0.5, c.tool);
    EXPECT_EQ(keyed.farthest <= 1e-9, c.exact) << keyed.farthest;
  }
}

// On the project's files, the fit writes no more keys than every frame,
// keeps the host's keys, and leaves no frame drifting.
TEST(LottieKeys, OnRealFilesTheFitStaysWithinHalfAPixel) {
  for (const char* path :
       {"examples/lottie/moving-window.json", "tests/lottie/lottie-web/dalek.json",
        "tests/lottie/chained-masks.json"}) {
    SCOPED_TRACE(path);
    const std::string json = tests::ReadFile(tests::SourcePath(path));
    lottie::ConversionOptions fit;
    lottie::ConversionOptions every;
    every.keys = KeyPolicy::kEvery;
    const tests::LottieConverted fitted = tests::ConvertLottie(json, fit);
    const tests::LottieConverted each = tests::ConvertLottie(json, every);
    for (std::size_t t = 0; t < fitted.report.tools.size(); ++t) {
      const lottie::ToolReport& tool = fitted.report.tools[t];
      EXPECT_TRUE(tool.drift.measured);
      EXPECT_TRUE(tool.drift.ranges.empty()) << tool.tool;
      EXPECT_LE(tool.frames.size(), each.report.tools[t].frames.size()) << tool.tool;
      EXPECT_GE(tool.frames.size(), tool.hostKeys) << tool.tool;
    }
  }
}

}  // namespace
}  // namespace tarnwick
