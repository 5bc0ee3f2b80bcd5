// What arrives in Fusion from a Lottie file: which compositions can refuse,
// the Polygon tool's keys, a layer's masks chained into its matte, opacity
// as Level on whole frames, and outlines whose vertex count changes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "lottie/Conversion.h"
#include "lottie/model/Property.h"
#include "tests/LottieSupport.h"

namespace tarnwick {
namespace {

using Converted = tests::LottieConverted;

Converted Convert(const std::string& json, const lottie::ConversionOptions& options = {}) {
  return tests::ConvertLottie(json, options);
}

// A static, closed outline of two vertices with zero tangents. Tests replace its text in
// LayerFile's JSON to try other outlines.
constexpr const char* kOutline =
    R"({"a":0,"k":{"c":true,"v":[[10,0],[0,10]],"i":[[0,0],[0,0]],"o":[[0,0],[0,0]]}})";

// members are extra mask fields, such as mode or inversion, added after the outline.
std::string MaskJson(const std::string& members) {
  return R"({"pt":)" + std::string(kOutline) + (members.empty() ? "" : "," + members) + "}";
}

// One layer holding the given masks, in a 200 x 100 composition.
std::string LayerFile(const std::vector<std::string>& masks, const std::string& assets = "") {
  std::string list;
  for (const std::string& mask : masks) list += (list.empty() ? "" : ",") + MaskJson(mask);
  return R"({"fr":25,"ip":0,"op":50,"w":200,"h":100,"layers":[{"ind":1,"nm":"L","ks":{},"masksProperties":[)" +
         list + "]}]" + assets + "}";
}

// Each tool's text, from its head to the next tool's.
std::vector<std::string> Tools(const std::string& text) {
  // Matches each tool's head line. A tool's text runs from its head to the next head, or to the
  // end for the last; text before the first head belongs to no tool.
  const std::regex head("\t\t(Polygon|BSpline)[0-9]+ = (PolylineMask|BSplineMask) \\{");
  std::vector<std::size_t> starts;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), head); it != std::sregex_iterator();
       ++it) {
    starts.push_back(static_cast<std::size_t>(it->position()));
  }
  // The text's size is pushed as a last start so the final tool has an end, hence n + 1 <
  // starts.size().
  starts.push_back(text.size());
  std::vector<std::string> tools;
  for (std::size_t n = 0; n + 1 < starts.size(); ++n) {
    tools.push_back(text.substr(starts[n], starts[n + 1] - starts[n]));
  }
  return tools;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Joins the notes on what was not carried, one per line, so a test can look for a phrase or expect
// none.
std::string Notes(const Converted& converted) {
  std::string notes;
  for (const std::string& line : converted.report.notCarried) notes += line + "\n";
  return notes;
}

TEST(LottieFusion, OnlyTheChosenCompositionCanRefuse) {
  const std::string precomp = R"({"id":"comp_0","nm":"Inner",)";
  const std::string layers =
      R"("layers":[{"ind":1,"ks":{},"masksProperties":[)" + MaskJson("") + "]}]}";
  // composition names the one to convert, with "" meaning the main one. refused is a piece of the
  // expected error message, and width is checked only when conversion succeeds. A precomposition
  // without a size, or a broken one, refuses only when chosen.
  const struct {
    const char* what;
    std::string json;
    const char* composition;
    const char* refused;  // nothing: converted
    int32_t width;
  } cases[] = {
      {"sized by the layer showing it",
       R"({"fr":25,"w":100,"h":100,"layers":[{"ind":1,"ty":0,"refId":"comp_0","w":64,"h":48,"ks":{}}],"assets":[)" +
           precomp + layers + "]}",
       "comp_0", nullptr, 64},
      {"unsized and shown by no layer, main chosen",
       LayerFile({""}, R"(,"assets":[)" + precomp + layers + "]"), "", nullptr, 200},
      {"unsized and shown by no layer, chosen",
       LayerFile({""}, R"(,"assets":[)" + precomp + layers + "]"), "comp_0",
       "precomposition \"comp_0\" has no size", 0},
      {"a broken layer in an unchosen precomposition",
       LayerFile({""}, R"(,"assets":[{"id":"comp_0","w":5,"h":5,"layers":[7]}])"), "", nullptr,
       200},
      {"a main composition without a size, a precomposition chosen",
       R"({"fr":25,"layers":[],"assets":[{"id":"comp_0","w":5,"h":5,)" + layers + "]}", "comp_0",
       nullptr, 5},
      {"a main composition without a size, chosen",
       R"({"fr":25,"layers":[],"assets":[{"id":"comp_0","w":5,"h":5,)" + layers + "]}", "",
       "w: the size must be", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lottie::ConversionOptions options;
    options.composition = c.composition;
    try {
      const Converted converted = Convert(c.json, options);
      // Reaching here means the file converted, which only rows without refused allow.
      EXPECT_EQ(c.refused, nullptr) << "converted";
      EXPECT_EQ(converted.report.composition.width, c.width);
    } catch (const lottie::LottieError& error) {
      // A refusal in a row expecting conversion stops that row and prints the error.
      ASSERT_NE(c.refused, nullptr) << error.what();
      EXPECT_TRUE(Has(error.what(), c.refused)) << error.what();
    }
  }
}

TEST(LottieFusion, PolygonKeysAreFusionsOwn) {
  // Three keys at frames 0, 22 and 33, each a single vertex one step further along x.
  const std::string keyed =
      R"({"a":1,"k":[{"t":0,"s":[{"c":true,"v":[[0,0]],"i":[[0,0]],"o":[[0,0]]}]},)"
      R"({"t":22,"s":[{"c":true,"v":[[1,0]],"i":[[0,0]],"o":[[0,0]]}]},)"
      R"({"t":33,"s":[{"c":true,"v":[[2,0]],"i":[[0,0]],"o":[[0,0]]}]}]})";
  std::string json = LayerFile({""});
  json.replace(json.find(kOutline), std::string(kOutline).size(), keyed);
  const std::string text = Convert(json).text;
  // The keys' values are their indices 0, 1 and 2, and each handle lies a third of its span away.
  // From 0 to 22 the right handle is at 22 / 3 = 7.333, value 1 / 3. At 22 the left handle is at
  // 22 - 22 / 3 = 14.667, value 2 / 3, and the right at 22 + 11 / 3 = 25.667, value 4 / 3. At 33
  // the left handle is at 33 - 11 / 3 = 29.333, value 5 / 3.
  EXPECT_TRUE(Has(text, "\t\t\t\t[0] = { 0, RH = { 7.33333333333333, 0.333333333333333 }, Flags"));
  EXPECT_TRUE(Has(text,
                  "\t\t\t\t[22] = { 1, LH = { 14.6666666666667, 0.666666666666667 }, RH = { "
                  "25.6666666666667, 1.33333333333333 }, Flags = { Linear = true, LockedY = true "
                  "}, Value = Polyline {\r\n\t\t\t\t\t\tClosed = true,\r\n"));
  EXPECT_TRUE(Has(text, "\t\t\t\t[33] = { 2, LH = { 29.3333333333333, 1.66666666666667 }, Flags"));
  EXPECT_FALSE(Has(text, "Order = 4,\r\n\t\t\t\t\t\tType"));  // no B-spline fields in a key
  // The last written tool is left as the active one.
  EXPECT_TRUE(Has(text, "\tActiveTool = \"Polygon0\"\r\n}\r\n"));
}

// The first tool that counts takes no mode and is inverted when its mask is
// inverted or subtracts, not both; later tools carry their mode.
TEST(LottieFusion, ALayersMasksChainAsTheHostCombinesThem) {
  const std::string invert = "Invert = Input { Value = 1, }";
  const std::string effect = "EffectMask = Input {\r\n\t\t\t\t\tSourceOp = \"Polygon";
  // In the single-mask rows, the first tool is inverted when exactly one of inv and mode s holds:
  // "s" alone is inverted, "s" with inv is not. Mode n alone gets Ignore.
  const struct {
    std::vector<std::string> masks;
    std::size_t tool;  // the tool looked at
    bool inverted;
    const char* paintMode;  // nothing: none written
  } cases[] = {
      {{R"("mode":"a")"}, 0, false, nullptr},
      {{R"("mode":"a","inv":true)"}, 0, true, nullptr},
      {{R"("mode":"s")"}, 0, true, nullptr},
      {{R"("mode":"s","inv":true)"}, 0, false, nullptr},
      {{R"("mode":"i")"}, 0, false, nullptr},
      {{R"("mode":"i","inv":true)"}, 0, true, nullptr},
      {{R"("mode":"l")"}, 0, false, nullptr},
      {{R"("mode":"d")"}, 0, false, nullptr},
      {{R"("mode":"f")"}, 0, false, nullptr},
      {{R"("mode":"n")"}, 0, false, "Ignore"},
      {{R"("mode":"n")", R"("mode":"s")"}, 1, true, nullptr},  // None does not count
      {{R"("mode":"a")", R"("mode":"a")"}, 1, false, "Add"},
      {{R"("mode":"a")", R"("mode":"s")"}, 1, false, "Subtract"},
      {{R"("mode":"a")", R"("mode":"i")"}, 1, false, "Multiply"},
      {{R"("mode":"a")", R"("mode":"l")"}, 1, false, "Maximum"},
      {{R"("mode":"a")", R"("mode":"d")"}, 1, false, "Minimum"},
      {{R"("mode":"a")", R"("mode":"f")"}, 1, false, "Invert"},
      {{R"("mode":"a")", R"("mode":"n")"}, 1, false, "Ignore"},
      {{R"("mode":"a")", R"("mode":"s","inv":true)"}, 1, true, "Subtract"},
      {{R"("mode":"a")", R"("mode":"q")"}, 1, false, "Add"},
      {{R"("mode":"s","cl":false)", R"("mode":"s")"}, 1, true, nullptr},  // open: as None
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const std::string& mask : c.masks) trace += mask + " ";
    SCOPED_TRACE(trace);
    const Converted converted = Convert(LayerFile(c.masks));
    // Tools gives one text per tool, so a mask that wrote no tool, or more than one, fails the
    // size check.
    const std::vector<std::string> tools = Tools(converted.text);
    ASSERT_EQ(tools.size(), c.masks.size());
    const std::string& tool = tools[c.tool];
    EXPECT_EQ(Has(tool, invert), c.inverted);
    EXPECT_EQ(Has(tool, "PaintMode"), c.paintMode != nullptr);
    if (c.paintMode) {
      EXPECT_TRUE(Has(
          tool, "PaintMode = Input { Value = FuID { \"" + std::string(c.paintMode) + "\" }, },"));
    }
    // Each tool after the first takes the tool before it, Polygon followed by its own index minus
    // one, as EffectMask. For tool 0 the unsigned c.tool - 1 wraps to a number no tool has, so the
    // search finds nothing, as expected.
    EXPECT_EQ(Has(tool, effect + std::to_string(c.tool - 1) + "\",\r\n"), c.tool > 0);
    EXPECT_FALSE(Has(tools[0], "EffectMask"));
    ASSERT_EQ(converted.report.mattes.size(), 1u);
    // The layer's matte is the last tool of its chain.
    EXPECT_EQ(converted.report.mattes[0].tool, "Polygon" + std::to_string(c.masks.size() - 1));
  }
}

TEST(LottieFusion, WhatTheChainCannotSayIsNamed) {
  // note is a phrase the notes must contain. Rows without one expect no notes at all, as for an
  // inverted first mask or an opacity of 50.
  const struct {
    std::vector<std::string> masks;
    const char* note;  // nothing: no note
  } cases[] = {
      {{R"("mode":"a")", R"("mode":"a","inv":true)"}, "inverted after the layer's first mask"},
      {{R"("mode":"a","inv":true)"}, nullptr},
      {{R"("mode":"a","cl":false)"}, "an open path"},
      {{R"("mode":"a","cl":true)"}, nullptr},
      {{R"("mode":"a","x":{"a":0,"k":4})"}, "an expansion other than 0"},
      {{R"("mode":"q")"}, "the mode \"q\" (written as add)"},
      {{R"("mode":"a","o":{"a":0,"k":50})"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.masks.back());
    const std::string notes = Notes(Convert(LayerFile(c.masks)));
    if (c.note) {
      EXPECT_TRUE(Has(notes, c.note)) << notes;
    } else {
      EXPECT_EQ(notes, "");
    }
  }
}

// Open only where the file says so: "c" false on the outline, or "cl" false.
TEST(LottieFusion, OpenOnlyWhereTheFileSaysSo) {
  const struct {
    const char* outline;
    const char* mask;
    bool open;
  } cases[] = {
      {R"({"v":[[0,0]],"i":[[0,0]],"o":[[0,0]]})", "", false},
      {R"({"v":[[0,0]],"i":[[0,0]],"o":[[0,0]]})", R"("cl":true)", false},
      {R"({"c":true,"v":[[0,0]],"i":[[0,0]],"o":[[0,0]]})", R"("cl":false)", true},
      {R"({"c":false,"v":[[0,0]],"i":[[0,0]],"o":[[0,0]]})", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.outline) + c.mask);
    std::string json = LayerFile({c.mask});
    json.replace(json.find(kOutline), std::string(kOutline).size(),
                 std::string(R"({"a":0,"k":)") + c.outline + "}");
    const Converted converted = Convert(json);
    // An outline without "c" reads as closed. An open one is written without Closed = true and
    // with the Ignore paint mode.
    EXPECT_EQ(Has(converted.text, "Closed = true"), !c.open);
    EXPECT_EQ(Has(converted.text, "FuID { \"Ignore\" }"), c.open);
  }
}

// One key of the Level spline as the text gives it, with each handle absent when none is written.
struct LevelKey {
  double frame, value;
  std::optional<std::array<double, 2>> left, right;
  bool stepOut;
};

// The Level spline's keys as written.
std::vector<LevelKey> LevelKeys(const std::string& text) {
  std::vector<LevelKey> keys;
  // The spline runs from its head to the first "\t\t}," after it.
  const std::size_t start = text.find("Level = BezierSpline {");
  const std::size_t end = text.find("\t\t},", start);
  const std::string spline = text.substr(start, end - start);
  // Regex groups: 1 is the frame and 2 the value; 4 and 5 are the left handle, 7 and 8 the right,
  // and 9 is StepOut. Groups 3 and 6 tell whether each handle was written.
  const std::regex key(
      R"(\[(-?\d+)\] = \{ ([-0-9.e+]+)(, LH = \{ ([-0-9.e+]+), ([-0-9.e+]+) \})?(, RH = \{ ([-0-9.e+]+), ([-0-9.e+]+) \})?(, Flags = \{ StepOut = true \})? \})");
  for (auto it = std::sregex_iterator(spline.begin(), spline.end(), key);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    LevelKey level{std::stod(m[1]), std::stod(m[2]), std::nullopt, std::nullopt, m[9].matched};
    if (m[3].matched) level.left = std::array<double, 2>{std::stod(m[4]), std::stod(m[5])};
    if (m[6].matched) level.right = std::array<double, 2>{std::stod(m[7]), std::stod(m[8])};
    keys.push_back(level);
  }
  return keys;
}

// Fusion's spline at the frame: each span a cubic in (frame, value) through
// the keys and their handles, held after a StepOut key.
double FusionSplineAt(const std::vector<LevelKey>& keys, double frame) {
  // Outside the keys, the nearest end key's value is held.
  if (frame <= keys.front().frame) return keys.front().value;
  if (frame >= keys.back().frame) return keys.back().value;
  std::size_t k = 0;
  while (keys[k + 1].frame <= frame) ++k;
  const LevelKey& a = keys[k];
  const LevelKey& b = keys[k + 1];
  if (a.stepOut) return a.value;
  const std::array<double, 2> p0{a.frame, a.value}, p3{b.frame, b.value};
  // A missing handle sits on its own key, which straightens that side of the cubic.
  const std::array<double, 2> p1 = a.right.value_or(p0), p2 = b.left.value_or(p3);
  const auto at = [&](int d, double s) {
    const double r = 1 - s;
    return r * r * r * p0[d] + 3 * r * r * s * p1[d] + 3 * r * s * s * p2[d] + s * s * s * p3[d];
  };
  double low = 0, high = 1;
  // Bisects the curve's parameter for the point whose frame coordinate equals frame, which needs
  // that coordinate to rise along the span; 200 halvings are more than double precision can
  // resolve.
  for (int i = 0; i < 200; ++i) {
    const double mid = (low + high) / 2;
    (at(0, mid) < frame ? low : high) = mid;
  }
  // The spline's value at the parameter found.
  return at(1, (low + high) / 2);
}

TEST(LottieFusion, OpacityIsTheToolsLevelOnEveryFrame) {
  // A static 50 becomes Level 0.5, and a static 100 writes no Level at all. Each animated opacity
  // must become a Level spline.
  const struct {
    const char* what;
    const char* opacity;
    const char* written;  // for a static opacity
  } cases[] = {
      {"static, below 100", R"({"a":0,"k":50})", "\t\t\t\tLevel = Input { Value = 0.5, },\r\n"},
      {"static, 100", R"({"a":0,"k":100})", nullptr},
      {"linear",
       R"({"a":1,"k":[{"t":0,"s":[0],"o":{"x":[0],"y":[0]},"i":{"x":[1],"y":[1]}},{"t":20,"s":[100]}]})",
       nullptr},
      {"eased",
       R"({"a":1,"k":[{"t":5,"s":[80],"o":{"x":[0.7],"y":[0.1]},"i":{"x":[0.2],"y":[0.9]}},{"t":29,"s":[10],"o":{"x":[0.5],"y":[0.5]},"i":{"x":[0.5],"y":[0.5]}},{"t":40,"s":[60]}]})",
       nullptr},
      {"held",
       R"({"a":1,"k":[{"t":0,"s":[30],"h":1},{"t":12,"s":[90],"o":{"x":[0.3],"y":[0]},"i":{"x":[0.6],"y":[1]}},{"t":30,"s":[20]}]})",
       nullptr},
      {"an old export's ends",
       R"({"a":1,"k":[{"t":0,"s":[30],"e":[70],"o":{"x":[0.3],"y":[0]},"i":{"x":[0.6],"y":[1]}},{"t":30}]})",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string json = LayerFile({std::string(R"("o":)") + c.opacity});
    const Converted converted = Convert(json);
    const lottie::LottieFile file = lottie::ReadLottieText(json, "test.json");
    // The test parses the same file itself, to compare against its opacity.
    const lottie::Property& opacity = file.main.layers[0].masks[0].opacity;
    if (!opacity.Animated()) {
      EXPECT_EQ(Has(converted.text, "Level"), c.written != nullptr);
      if (c.written) {
        EXPECT_TRUE(Has(converted.text, c.written));
      }
      continue;
    }
    EXPECT_TRUE(
        Has(converted.text,
            "\t\t\t\tLevel = Input { SourceOp = \"Polygon0Level\", Source = \"Value\", },"));
    const std::vector<LevelKey> keys = LevelKeys(converted.text);
    // One Level key per opacity key when the layer is shown throughout.
    ASSERT_EQ(keys.size(), opacity.keys().size());
    // Frames -2 to 45 cover both sides of every key, so holding before the first key and after the
    // last is checked too. Fusion's value must equal the opacity over 100, to within 1e-9.
    for (double frame = -2; frame <= 45; ++frame) {
      EXPECT_NEAR(FusionSplineAt(keys, frame), opacity.At(frame)[0] / 100.0, 1e-9)
          << "frame " << frame;
    }
    // A layer shown on part of the frames: the same spline there, cut at
    // the edges, 0 held on every other frame.
    for (const std::array<int, 2> window :
         {std::array<int, 2>{3, 33}, {10, 20}, {0, 12}, {31, 60}}) {
      SCOPED_TRACE("shown from " + std::to_string(window[0]) + " to " + std::to_string(window[1]));
      std::string trimmed = json;
      // "ip" and "op" are put in the layer ahead of its "ks", showing it from window[0] up to
      // window[1].
      trimmed.insert(trimmed.find(R"("ks":{})"), R"("ip":)" + std::to_string(window[0]) +
                                                     R"(,"op":)" + std::to_string(window[1]) + ",");
      const std::vector<LevelKey> cut = LevelKeys(Convert(trimmed).text);
      ASSERT_FALSE(cut.empty());
      EXPECT_LE(cut.size(), opacity.keys().size() + 4);  // its own, two edges, two of 0
      for (double frame = 0; frame <= 49; ++frame) {
        // op is excluded: with window {10, 20}, frame 20 must already read 0.
        const bool shown = frame >= window[0] && frame < window[1];
        EXPECT_NEAR(FusionSplineAt(cut, frame), shown ? opacity.At(frame)[0] / 100.0 : 0.0, 1e-9)
            << "frame " << frame;
      }
    }
  }
}

double Distance(const double* a, const double* b) {
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// The outline's total length, segment by segment.
double Length(const lottie::ShapeView& shape) {
  double length = 0;
  // An open path has one segment fewer than it has vertices; a closed one wraps from its last
  // vertex back to the first through the modulo.
  const std::size_t segments = shape.closed ? shape.count : shape.count - 1;
  for (std::size_t k = 0; k < segments; ++k) {
    const std::size_t next = (k + 1) % shape.count;
    const double p0[2] = {shape.vertices[2 * k], shape.vertices[2 * k + 1]};
    // A segment's inner control points are its end vertices plus their out and in tangents.
    const double p1[2] = {p0[0] + shape.outTangents[2 * k], p0[1] + shape.outTangents[2 * k + 1]};
    const double p3[2] = {shape.vertices[2 * next], shape.vertices[2 * next + 1]};
    const double p2[2] = {p3[0] + shape.inTangents[2 * next],
                          p3[1] + shape.inTangents[2 * next + 1]};
    length += lottie::BezierLength(p0, p1, p2, p3, 2, 1.0);
  }
  return length;
}

TEST(LottieFusion, SplitOutlinesKeepTheirShape) {
  // A circle of four Bezier quarters, and an open curve of two segments.
  const double k = 55.228474983;
  const std::vector<double> circle{100, 0, 0, 100, -100, 0, 0, -100};
  const std::vector<double> circleIn{0, -k, k, 0, 0, k, -k, 0};
  const std::vector<double> circleOut{0, k, -k, 0, 0, -k, k, 0};
  const std::vector<double> open{0, 0, 50, 80, 200, 0};
  const std::vector<double> openIn{0, 0, -30, 0, 0, 40};
  const std::vector<double> openOut{10, 40, 30, 0, 0, 0};
  // One point of an open path has no segment to split: it is repeated.
  const std::vector<double> point{7, 9}, none{0, 0};
  const struct {
    const std::vector<double>&vertices, &in, &out;
    bool closed;
    std::size_t count;
  } cases[] = {{circle, circleIn, circleOut, true, 4},  {circle, circleIn, circleOut, true, 7},
               {circle, circleIn, circleOut, true, 13}, {open, openIn, openOut, false, 3},
               {open, openIn, openOut, false, 6},       {point, none, none, false, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.closed ? " closed" : " open"));
    // count is vertices.size() / 2, since the vectors hold x, y pairs.
    const lottie::ShapeView original{c.vertices.data(), c.in.data(), c.out.data(),
                                     c.vertices.size() / 2, c.closed};
    lottie::Shape split;
    // Splits the outline to exactly c.count vertices, from 4 up to 13 for the circle.
    lottie::SplitToCount(original, c.count, split);
    const lottie::ShapeView view = split.View(c.closed);
    ASSERT_EQ(view.count, c.count);
    // Splitting must keep the path's length, to a relative 1e-9.
    EXPECT_NEAR(Length(view), Length(original), 1e-9 * Length(original));
    // The original points are kept, in order, among the new.
    std::size_t found = 0;
    // Vertices must match exactly, and found advances only on the next original vertex, so both
    // presence and order are checked.
    for (std::size_t n = 0; n < view.count && found < original.count; ++n) {
      if (Distance(view.vertices + 2 * n, original.vertices + 2 * found) == 0) ++found;
    }
    EXPECT_EQ(found, original.count);
  }
}

TEST(LottieFusion, AVertexCountThatChangesIsSplitToTheMost) {
  // The outline goes from a triangle at frame 0 to five vertices at frame 5.
  std::string json = LayerFile({""});
  json.replace(
      json.find(kOutline), std::string(kOutline).size(),
      R"({"a":1,"k":[{"t":0,"s":[{"c":true,"v":[[0,0],[10,0],[0,10]],"i":[[0,0],[0,0],[0,0]],"o":[[0,0],[0,0],[0,0]]}]},)"
      R"({"t":5,"s":[{"c":true,"v":[[0,0],[10,0],[10,10],[0,10],[5,5]],"i":[[0,0],[0,0],[0,0],[0,0],[0,0]],"o":[[0,0],[0,0],[0,0],[0,0],[0,0]]}]}]})");
  lottie::ConversionOptions everyFrame;
  everyFrame.keys = lottie::KeyPolicy::kEvery;
  const Converted converted = Convert(json, everyFrame);
  // With every frame keyed, each of the six keys is split to the larger count, five.
  EXPECT_EQ(converted.report.pointLines, 6u * 5u);  // frames 0 to 5, five points each
  EXPECT_TRUE(Has(Notes(converted), "a vertex count that changes between keys"))
      << Notes(converted);
  // The first key's triangle, its longest side (the hypotenuse) split first, at (5, 5).
  EXPECT_TRUE(Has(converted.text, "{ X= -0.475000, Y= 0.450000,"));
}

}  // namespace
}  // namespace tarnwick
