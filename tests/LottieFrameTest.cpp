// Any frame as Fusion will move it and as the host draws it: the drift
// between the two over the composition, and the picture of one frame.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lottie/Conversion.h"
#include "lottie/FrameView.h"
#include "lottieview/ConversionPreview.h"
#include "tests/LottieSupport.h"

namespace tarnwick {
namespace {

// A closed rectangle 80 wide and 40 high with no tangents, used as the second outline where a mask
// changes shape.
constexpr const char* kWide =
    R"({"c":true,"v":[[0,0],[80,0],[80,40],[0,40]],"i":[[0,0],[0,0],[0,0],[0,0]],"o":[[0,0],[0,0],[0,0],[0,0]]})";
using tests::kEase;
using tests::kLinear;
using tests::kSquare;

// An animated property with two keys, at frame from and at frame to; easing is pasted into the
// first key. So Keyed(kSquare, kWide, 0, 10, kLinear) turns the square into the rectangle over
// frames 0 to 10.
std::string Keyed(const std::string& first, const std::string& second, int from, int to,
                  const std::string& easing) {
  return R"({"a":1,"k":[{"t":)" + std::to_string(from) + R"(,"s":[)" + first + "]," + easing +
         R"(},{"t":)" + std::to_string(to) + R"(,"s":[)" + second + "]}]}";
}

// A 200 x 100 composition of frames 0 to 19: one layer holding one mask,
// and a parent when given.
std::string FileOf(const std::string& outline, const std::string& transform,
                   const std::string& parent = "") {
  // The parent is listed first as layer 2, and the masked layer names it with "parent":2; both
  // appear only when a parent is given.
  const std::string parentLayer =
      parent.empty() ? "" : R"({"ind":2,"nm":"Null","ks":{)" + parent + "}},";
  return R"({"fr":25,"ip":0,"op":20,"w":200,"h":100,"layers":[)" + parentLayer +
         R"({"ind":1,"nm":"L","ks":{)" + transform + "}" +
         (parent.empty() ? "" : R"(,"parent":2)") + R"(,"masksProperties":[{"mode":"a","pt":)" +
         outline + "}]}]}";
}

std::string MovingPosition(const char* easing) {
  // Moves the layer from (50, 20) to (130, 60) over frames 0 to 10, with the given easing on the
  // first key.
  return std::string(R"("p":{"a":1,"k":[{"t":0,"s":[50,20,0],)") + easing +
         R"(},{"t":10,"s":[130,60,0]}]})";
}

lottie::Drift DriftOf(const std::string& json, bool everyFrame = false) {
  lottie::ConversionOptions options;
  // Unless every frame is keyed, the keys follow the host's; the drift read is that of the last
  // tool in the report.
  options.keys = everyFrame ? lottie::KeyPolicy::kEvery : lottie::KeyPolicy::kHost;
  return tests::ConvertLottie(json, options).report.tools.back().drift;
}

using Ranges = std::vector<std::array<int32_t, 2>>;

TEST(LottieFrame, DriftIsWhereFusionsLinearMovesPartFromTheHost) {
  const std::string outline = Keyed(kSquare, kSquare, 0, 10, kLinear);
  const struct {
    const char* what;
    std::string json;
    bool everyFrame;
    Ranges ranges;
  } cases[] = {
      // A symmetric ease meets the straight move half way.
      {"a layer eased between two keys", FileOf(outline, MovingPosition(kEase)), false,
       Ranges{{1, 4}, {6, 9}}},
      {"the same, linear: Fusion's own move", FileOf(outline, MovingPosition(kLinear)), false,
       Ranges{}},
      {"the same eased, every frame", FileOf(outline, MovingPosition(kEase)), true, Ranges{}},
      {"a held outline", FileOf(Keyed(kSquare, kWide, 0, 10, R"("h":1)"), ""), false,
       Ranges{{1, 9}}},
      {"an eased outline", FileOf(Keyed(kSquare, kWide, 0, 10, kEase), ""), false,
       Ranges{{1, 4}, {6, 9}}},
      {"a still mask", FileOf(std::string(R"({"a":0,"k":)") + kSquare + "}", ""), false, Ranges{}},
      {"a still mask on a moving layer",
       FileOf(std::string(R"({"a":0,"k":)") + kSquare + "}", MovingPosition(kLinear)), false,
       Ranges{{1, 19}}},
      {"a parent eased between the keys", FileOf(outline, "", MovingPosition(kEase)), false,
       Ranges{{1, 4}, {6, 9}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const lottie::Drift drift = DriftOf(c.json, c.everyFrame);
    EXPECT_TRUE(drift.measured);
    EXPECT_EQ(drift.ranges, c.ranges);
    if (!c.ranges.empty()) {
      // Where drift is expected, its largest value must pass kDriftPixels and fall on a frame
      // within the outer ranges. Elsewhere it must stay within kDriftPixels.
      EXPECT_GT(drift.largest, lottie::kDriftPixels);
      EXPECT_GE(drift.at, c.ranges.front()[0]);
      EXPECT_LE(drift.at, c.ranges.back()[1]);
    } else {
      EXPECT_LE(drift.largest, lottie::kDriftPixels);
    }
  }
}

// A layer keyed a billion frames apart is not walked frame by frame.
TEST(LottieFrame, DriftOverTooManyFramesIsLeftUnmeasured) {
  std::string json =
      FileOf(std::string(R"({"a":0,"k":)") + kSquare + "}",
             R"("p":{"a":1,"k":[{"t":0,"s":[0,0,0]},{"t":1000000000,"s":[9,9,0]}]})");
  // Replaces the seven characters "op":20 so the composition runs two billion frames.
  json.replace(json.find(R"("op":20)"), 7, R"("op":2000000000)");
  const lottie::Drift drift = DriftOf(json);
  EXPECT_FALSE(drift.measured);
  EXPECT_TRUE(drift.ranges.empty());
}

// Before the first key and after the last, Fusion holds the key, as the
// host holds the outline; on a key the two are one.
TEST(LottieFrame, FusionHoldsBeforeTheFirstKeyAndAfterTheLast) {
  const std::string json = FileOf(Keyed(kSquare, kWide, 5, 12, kEase), "");
  const lottie::LottieFile file = lottie::ReadLottieText(json, "test.json");
  lottie::ConversionOptions host;
  host.keys = lottie::KeyPolicy::kHost;
  const lottie::Conversion conversion(file, host, "test.json");
  std::vector<NormalisedPoint> first, last;
  // Fusion's outline of tool 0 at its first and at its second key. The cases expect the first on
  // and before frame 5, and the second on and after frame 12.
  conversion.Outline(0, 0, first);
  conversion.Outline(0, 1, last);
  const struct {
    double frame;
    const std::vector<NormalisedPoint>* fusion;
    bool apart;
  } cases[] = {{0, &first, false}, {5, &first, false}, {7, nullptr, true},
               {12, &last, false}, {19, &last, false}, {30, &last, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    const std::vector<lottie::ToolAtFrame> at = lottie::AtFrame(conversion, c.frame);
    ASSERT_EQ(at.size(), 1u);
    if (c.fusion) {
      // Exact equality: on and outside the keys, Fusion's outline must be the key itself.
      EXPECT_EQ(lottie::Apart(at[0].fusion, *c.fusion, 200, 100), 0.0);
    }
    EXPECT_EQ(lottie::Apart(at[0].fusion, at[0].host, 200, 100) > lottie::kDriftPixels, c.apart);
  }
}

TEST(LottieFrame, AFramesPictureHoldsBothOutlinesOfEveryTool) {
  const std::string json = FileOf(Keyed(kSquare, kWide, 0, 10, kEase), MovingPosition(kEase));
  const lottie::LottieFile file = lottie::ReadLottieText(json, "test.json");
  const lottie::Conversion conversion(file, {}, "test.json");
  std::ostringstream svg;
  // Frame 4 lies between the keys, where both outlines are drawn.
  lottieview::WriteConversionFrame(svg, conversion, 4);
  const std::string picture = svg.str();
  for (const char* kind : {"fusion", "host"}) {
    EXPECT_NE(picture.find(std::string("data-tool=\"Polygon0\" data-frame=\"4\" data-kind=\"") +
                           kind + "\""),
              std::string::npos)
        << picture;
  }
  EXPECT_NE(picture.find("stroke-dasharray"), std::string::npos);  // the host's, dashed
  EXPECT_NE(picture.find("viewBox=\"0 0 200.000 100.000\""), std::string::npos);
  // The same frame's paths, given as JSON, must carry the host's outline too.
  const std::string paths = lottieview::FramePathsJson(conversion, 4);
  EXPECT_NE(paths.find("\"kind\":\"host\""), std::string::npos) << paths;
}

}  // namespace
}  // namespace tarnwick
