// A composition converts every mask it shows: through each precomposition
// layer at any depth, placed by the inner chain then the outer, played at
// the precomposition layer's own time, and only while every layer on the
// way is shown. The expected places are worked out here by hand from how
// lottie-web draws a precomposition (a layer's values keyed on its
// composition's frames; a precomposition's frame its layer's composition
// frame less "st", over "sr", or its time remap in seconds times the frame
// rate; a layer drawn from "ip" to before "op"), not by the converter's own
// code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lottie/Conversion.h"
#include "lottie/Report.h"
#include "tests/LottieSupport.h"

namespace tarnwick {
namespace {

using tests::kSquare;

// A masked layer: `name`, its transform's inner text, its in and out point,
// and more of its own (`extra`, e.g. "st").
std::string Masked(const std::string& name, const std::string& transform, int in = 0, int out = 100,
                   const std::string& extra = "") {
  return R"({"ty":4,"ind":1,"nm":")" + name + R"(","ip":)" + std::to_string(in) + R"(,"op":)" +
         std::to_string(out) + extra + R"(,"ks":{)" + transform +
         R"(},"masksProperties":[{"nm":"Mask 1","mode":"a","pt":{"a":0,"k":)" + kSquare +
         R"(},"o":{"a":0,"k":100}}]})";
}

// A layer showing precomposition `ref`.
std::string Showing(const std::string& name, const std::string& ref, const std::string& transform,
                    int in = 0, int out = 100, const std::string& extra = "", int ind = 1) {
  return R"({"ty":0,"ind":)" + std::to_string(ind) + R"(,"nm":")" + name + R"(","refId":")" + ref +
         R"(","w":100,"h":100,"ip":)" + std::to_string(in) + R"(,"op":)" + std::to_string(out) +
         extra + R"(,"ks":{)" + transform + "}}";
}

std::string Asset(const std::string& id, const std::string& layers) {
  return R"({"id":")" + id + R"(","w":100,"h":100,"layers":[)" + layers + "]}";
}

// A 200 x 100 composition of frames 0 to 99 at 25 fps.
std::string File(const std::string& layers, const std::string& assets) {
  return R"({"fr":25,"ip":0,"op":100,"w":200,"h":100,"layers":[)" + layers + R"(],"assets":[)" +
         assets + "]}";
}

// The inner layer at (10, 20), moving right one pixel a frame of its own
// time from its frame 0 to 100.
const std::string kWalking =
    R"("p":{"a":1,"k":[{"t":0,"s":[10,20],"o":{"x":[0],"y":[0]},"i":{"x":[1],"y":[1]}},{"t":100,"s":[110,20]}]})";

// The walking layer shown by a precomposition layer whose own text adds
// `extra` ("st", "sr", "tm").
std::string Timed(const std::string& extra) {
  return File(Showing("Door", "a", "", 0, 100, extra), Asset("a", Masked("Hinge", kWalking)));
}

// A time remap from 0 s at frame 0 to `seconds` at frame `to`, eased so.
std::string Remap(int to, int seconds, const char* easing) {
  return R"(,"tm":{"a":1,"k":[{"t":0,"s":[0],)" + std::string(easing) + R"(},{"t":)" +
         std::to_string(to) + R"(,"s":[)" + std::to_string(seconds) + "]}]}";
}

struct Where {
  double frame;
  double x, y;  // the square's first corner in the composition, pixels
};

// The first corner of tool `tool` at each frame, against where it should be.
void ExpectCorner(const lottie::Conversion& conversion, std::size_t tool,
                  const std::vector<Where>& wanted) {
  std::vector<NormalisedPoint> points;
  for (const Where& where : wanted) {
    SCOPED_TRACE("frame " + std::to_string(where.frame));
    conversion.Track(tool).At(where.frame, points);
    ASSERT_FALSE(points.empty());
    EXPECT_NEAR(points[0].X, (where.x - 100.0) / 200.0, 1e-9);
    EXPECT_NEAR(points[0].Y, -(where.y - 50.0) / 100.0, 1e-9);
  }
}

TEST(LottieNest, APrecompositionIsPlacedAndTimedAsAPlayerDrawsIt) {
  const std::string still = R"("p":{"a":0,"k":[10,20]})";
  const struct {
    const char* what;
    std::string file;
    std::vector<Where> corner;
  } cases[] = {
      {"moved",
       File(Showing("Door", "a", R"("p":{"a":0,"k":[50,30]})"), Asset("a", Masked("Hinge", still))),
       {{0, 60, 50}, {99, 60, 50}}},
      {"scaled about its anchor",
       File(Showing("Door", "a",
                    R"("a":{"a":0,"k":[10,10]},"p":{"a":0,"k":[50,30]},"s":{"a":0,"k":[200,50]})"),
            Asset("a", Masked("Hinge", still))),
       {{0, 50, 35}}},
      {"rotated clockwise",
       File(Showing("Door", "a", R"("p":{"a":0,"k":[50,30]},"r":{"a":0,"k":90})"),
            Asset("a", Masked("Hinge", still))),
       {{0, 30, 40}}},
      {"parented to a moved null",
       File(Showing("Door", "a", R"("p":{"a":0,"k":[50,30]})", 0, 100, R"(,"parent":7)") + "," +
                R"({"ty":3,"ind":7,"nm":"Rig","ip":0,"op":100,"ks":{"p":{"a":0,"k":[5,6]}}})",
            Asset("a", Masked("Hinge", still))),
       {{0, 65, 56}}},
      {"its time shifted by st", Timed(R"(,"st":10)"), {{10, 10, 20}, {30, 30, 20}, {99, 99, 20}}},
      {"stretched to half speed", Timed(R"(,"sr":2)"), {{0, 10, 20}, {40, 30, 20}, {99, 59.5, 20}}},
      {"stretched to double speed", Timed(R"(,"sr":0.5)"), {{20, 50, 20}, {45, 100, 20}}},
      {"time-remapped, eased: half-way at the middle, slow at the start",
       Timed(Remap(80, 2, tests::kEase)),
       {{0, 10, 20}, {40, 35, 20}, {80, 60, 20}, {90, 60, 20}}},
      {"time-remapped onto its out point: the frame before",
       Timed(Remap(50, 4, tests::kLinear)),
       {{20, 50, 20}, {60, 109, 20}}},
      {"its inner layer's own start time moves none of its keys",
       File(Showing("Door", "a", "", 0, 100, R"(,"st":10)"),
            Asset("a", Masked("Hinge", kWalking, 0, 100, R"(,"st":5)"))),
       {{15, 15, 20}, {40, 40, 20}}},
      {"three deep",
       File(Showing("Outer", "a", R"("p":{"a":0,"k":[1,2]})"),
            Asset("a", Showing("Middle", "b", R"("p":{"a":0,"k":[10,20]})")) + "," +
                Asset("b", Showing("Inner", "c", R"("p":{"a":0,"k":[100,0]})")) + "," +
                Asset("c", Masked("Hinge", still))),
       {{0, 121, 42}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const lottie::LottieFile file = lottie::ReadLottieText(c.file, "test.json");
    const lottie::Conversion conversion(file, {}, "test.json");
    ASSERT_EQ(conversion.report().tools.size(), 1u);
    ExpectCorner(conversion, 0, c.corner);
    // Fusion's keys stay within half a pixel of it on every frame.
    const lottie::ToolReport& tool = conversion.report().tools[0];
    EXPECT_TRUE(tool.drift.ranges.empty()) << tool.drift.largest << " px at " << tool.drift.at;
  }
}

TEST(LottieNest, EachShowingIsATool) {
  const std::string file =
      File(Showing("Left", "a", R"("p":{"a":0,"k":[0,0]})", 0, 100, "", 1) + "," +
               Showing("Right", "a", R"("p":{"a":0,"k":[100,0]})", 0, 100, "", 2) + "," +
               Masked("Top", R"("p":{"a":0,"k":[0,0]})"),
           Asset("a", Masked("Hinge", R"("p":{"a":0,"k":[10,20]})")));
  const lottie::LottieFile lottie = lottie::ReadLottieText(file, "test.json");
  lottie::ConversionOptions options;
  options.names = true;
  const lottie::Conversion conversion(lottie, options, "test.json");
  const auto& tools = conversion.report().tools;
  ASSERT_EQ(tools.size(), 3u);
  EXPECT_EQ(tools[0].tool, "Left_Hinge_Mask_1");
  EXPECT_EQ(tools[1].tool, "Right_Hinge_Mask_1");
  EXPECT_EQ(tools[2].tool, "Top_Mask_1");
  EXPECT_EQ(tools[0].path, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(tools[1].path, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(tools[2].path, (std::vector<std::size_t>{2}));
  EXPECT_EQ(tools[1].comps, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(tools[2].comps.empty());
  ExpectCorner(conversion, 0, {{0, 10, 20}});
  ExpectCorner(conversion, 1, {{0, 110, 20}});
  ASSERT_EQ(conversion.report().mattes.size(), 3u);
  EXPECT_EQ(conversion.report().mattes[1].path, (std::vector<std::size_t>{1, 0}));
  // The page lists each under its path, numbered as the export.
  const std::string masks = lottie::MasksJson(lottie, lottie.main);
  EXPECT_NE(masks.find(R"("number":1,"path":["Right","Hinge"])"), std::string::npos) << masks;
}

// The Level spline's text of a tool, from its name to its closing brace.
std::string LevelOf(const std::string& text, const std::string& tool) {
  const std::size_t at = text.find(tool + "Level = BezierSpline");
  if (at == std::string::npos) return "";
  return text.substr(at, text.find("\t\t},", at) - at);
}

TEST(LottieNest, AMaskCutsOnlyWhileEveryLayerOnTheWayIsShown) {
  const struct {
    const char* what;
    std::string file;
    std::vector<lottie::FrameRange> shown;
    std::vector<std::string> level;  // in the Level spline's text, in order
  } cases[] = {
      {"a layer trimmed inside a trimmed precomposition layer",
       File(Showing("Door", "a", "", 10, 50), Asset("a", Masked("Hinge", "", 20, 80))),
       {{20, 49}},
       {"[19] = { 0, Flags = { StepOut = true } }", "[20] = { 1, Flags = { StepOut = true } }",
        "[50] = { 0 }"}},
      {"a precomposition layer shifted: the inner window moves with it",
       File(Showing("Door", "a", "", 0, 100, R"(,"st":30)"),
            Asset("a", Masked("Hinge", "", 0, 20))),
       {{30, 49}},
       {"[29] = { 0, Flags = { StepOut = true } }", "[30] = { 1, Flags = { StepOut = true } }",
        "[50] = { 0 }"}},
      {"a layer of the composition shown from its start",
       File(Masked("Top", "", 0, 40), ""),
       {{0, 39}},
       {"[0] = { 1, Flags = { StepOut = true } }", "[40] = { 0 }"}},
      {"a keyed opacity: its spline, cut at the edges of the frames shown",
       File(
           Showing("Door", "a", "", 2, 6),
           Asset(
               "a",
               std::string(
                   R"({"ty":4,"nm":"Fade","ip":0,"op":100,"ks":{},"masksProperties":[{"mode":"a","pt":{"a":0,"k":)") +
                   kSquare +
                   R"(},"o":{"a":1,"k":[{"t":0,"s":[0],"o":{"x":[0],"y":[0]},"i":{"x":[1],"y":[1]}},{"t":10,"s":[100]}]}}]})")),
       {{2, 5}},
       {"[1] = { 0, Flags = { StepOut = true } }", "[2] = { 0.2, RH = {", "[5] = { 0.5, LH = {",
        "Flags = { StepOut = true } }", "[6] = { 0 }"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const tests::LottieConverted converted = tests::ConvertLottie(c.file);
    ASSERT_EQ(converted.report.tools.size(), 1u);
    EXPECT_EQ(converted.report.tools[0].shown, c.shown);
    const std::string level = LevelOf(converted.text, "Polygon0");
    std::size_t at = 0;
    for (const std::string& key : c.level) {
      const std::size_t found = level.find(key, at);
      EXPECT_NE(found, std::string::npos) << key << " in\n" << level;
      at = found == std::string::npos ? at : found;
    }
  }
}

TEST(LottieNest, ConvertingAPrecompositionAloneIsUnchanged) {
  const std::string inner = Masked("Hinge", kWalking, 5, 60);
  const std::string nested =
      File(Showing("Door", "a", R"("p":{"a":0,"k":[50,30]})"), Asset("a", inner));
  lottie::ConversionOptions options;
  options.composition = "a";
  const tests::LottieConverted alone = tests::ConvertLottie(nested, options);
  // The same layers as a file's own composition of the precomposition's
  // size and frames.
  const std::string own = R"({"fr":25,"ip":0,"op":60,"w":100,"h":100,"layers":[)" + inner + "]}";
  EXPECT_EQ(alone.text, tests::ConvertLottie(own).text);
}

// A precomposition asset `id` whose layers each show `inner`, `count` times.
std::string Fan(const std::string& id, const std::string& inner, int count) {
  std::string layers;
  for (int n = 0; n < count; ++n) {
    layers += (n == 0 ? "" : ",") + Showing("L" + std::to_string(n), inner, "", 0, 100, "", n + 1);
  }
  return Asset(id, layers);
}

TEST(LottieNest, FilesThatNestPastReasonAreRefusedInOneLine) {
  std::string deep = Asset("d64", Masked("Hinge", ""));
  for (int n = 63; n >= 0; --n) {
    deep += "," + Asset("d" + std::to_string(n), Showing("L", "d" + std::to_string(n + 1), ""));
  }
  std::string wide = Asset("f8", Masked("Hinge", ""));
  for (int n = 7; n >= 0; --n) {
    wide += "," + Fan("f" + std::to_string(n), "f" + std::to_string(n + 1), 10);
  }
  const struct {
    const char* what;
    std::string file;
    std::string line;
  } cases[] = {
      {"a precomposition showing itself through another",
       File(Showing("Door", "a", "") + "," + Masked("Top", ""),
            Asset("a", Showing("B", "b", "")) + "," + Asset("b", Showing("A", "a", ""))),
       "test.json: precomposition a shows itself: a > b > a"},
      {"65 levels deep", File(Showing("Door", "d0", ""), deep),
       "test.json: precompositions nest deeper than 64 on the way to d64"},
      {"a mask shown 10^8 times through eight levels of ten", File(Showing("Door", "f0", ""), wide),
       "test.json: the main composition shows more than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      tests::ConvertLottie(c.file);
      ADD_FAILURE() << "converted";
    } catch (const lottie::LottieError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.line, 0), 0u) << error.what();
      EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
    }
  }
  // A loop nobody shows costs the composition nothing.
  const std::string unshown = File(Masked("Top", ""), Asset("a", Showing("B", "b", "")) + "," +
                                                          Asset("b", Showing("A", "a", "")));
  EXPECT_EQ(tests::ConvertLottie(unshown).report.tools.size(), 1u);
}

TEST(LottieNest, LayersAreChosenOnTheWayIn) {
  const std::string file =
      File(Showing("Door", "a", "", 0, 100, "", 1) + "," + Showing("Gate", "a", "", 0, 100, "", 2) +
               "," + Masked("Top", ""),
           Asset("a", Masked("Hinge", "") + "," + Masked("Latch", "")));
  const struct {
    const char* what;
    std::vector<std::string> layers;
    std::vector<std::string> tools;
  } cases[] = {
      {"a precomposition layer: all it shows", {"Door"}, {"Polygon0", "Polygon1"}},
      {"an inner layer: in every showing", {"Latch"}, {"Polygon1", "Polygon3"}},
      {"by position on the way", {"#1"}, {"Polygon1", "Polygon2", "Polygon3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lottie::ConversionOptions options;
    options.selection.layers = c.layers;
    std::vector<std::string> tools;
    for (const auto& tool : tests::ConvertLottie(file, options).report.tools)
      tools.push_back(tool.tool);
    EXPECT_EQ(tools, c.tools);
  }
  lottie::ConversionOptions nothing;
  nothing.selection.layers = {"Window"};
  EXPECT_THROW(tests::ConvertLottie(file, nothing), lottie::LottieError);
}

}  // namespace
}  // namespace tarnwick
