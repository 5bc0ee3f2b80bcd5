// The Lottie reader: values between keys, where a layer puts a point, the
// frames a mask is written on, what is carried, and the text itself against
// the module's writer on the same geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lottie/Conversion.h"
#include "lottie/model/Property.h"
#include "lottie/scene/Placement.h"
#include "tests/LottieSupport.h"
#include "tests/SimSupport.h"
#include "tests/TestSupport.h"

namespace tarnwick {
namespace {

using lottie::JsonDocument;

// Reads under the name test.json, which every error message must begin with.
lottie::LottieFile Read(const std::string& json) {
  return lottie::ReadLottieText(json, "test.json");
}

using Converted = tests::LottieConverted;

Converted Convert(const std::string& json, const lottie::ConversionOptions& options = {}) {
  return tests::ConvertLottie(json, options);
}

// Parses a lone property value under the name p and reads it as a property.
lottie::Property PropertyOf(const std::string& json) {
  const JsonDocument doc = JsonDocument::Parse(json, json.size(), "p");
  return lottie::Property::Read(doc.Root(), "p", {0});
}

// A file of one layer with the given transform members and one mask.
std::string File(
    const std::string& transform, const std::string& layerExtra = "",
    const std::string& outline = R"({"a":0,"k":{"c":true,"v":[[10,0]],"i":[[0,0]],"o":[[0,0]]}})",
    const std::string& otherLayers = "") {
  // otherLayers goes before layer 1, so it must end with a comma. layerExtra lands right after the
  // ks object, so it must begin with one.
  return R"({"fr":25,"ip":0,"op":50,"w":200,"h":100,"layers":[)" + otherLayers +
         R"({"ind":1,"nm":"L","ks":{)" + transform + "}" + layerExtra +
         R"(,"masksProperties":[{"mode":"a","pt":)" + outline + "}]}]}";
}

// Where the point (x, y) of the layer lands at the frame.
std::array<double, 2> Placed(const std::string& json, double x, double y, double frame) {
  const lottie::LottieFile file = Read(json);
  // back() is layer 1, the layer File adds last, since any other layers are put before it.
  const lottie::Layer& layer = file.main.layers.back();
  const Matrix4 m = lottie::ChainMatrix(file.main, layer, frame);
  // Points multiply as row vectors: column 0 gives x, column 1 gives y, and row 3 is the
  // translation. In the first case, (10, 0) less the anchor (5, 5) plus the position (100, 50)
  // gives (105, 45).
  return {x * m.m[0][0] + y * m.m[1][0] + m.m[3][0], x * m.m[0][1] + y * m.m[1][1] + m.m[3][1]};
}

TEST(Lottie, LayersPlacePointsAsAPlayerDraws) {
  const struct {
    const char* what;
    std::string file;
    double x, y, frame;
    double wantX, wantY;
  } cases[] = {
      {"anchor and position", File(R"("a":{"a":0,"k":[5,5]},"p":{"a":0,"k":[100,50]})"), 10, 0, 0,
       105, 45},
      {"scale", File(R"("s":{"a":0,"k":[200,50]},"p":{"a":0,"k":[100,50]})"), 10, 4, 0, 120, 52},
      {"rotation, clockwise on screen", File(R"("r":{"a":0,"k":90})"), 10, 0, 0, 0, 10},
      {"skew along x leans the lower half left", File(R"("sk":{"a":0,"k":45})"), 0, 10, 0, -10, 10},
      {"skew about an axis at 90 degrees", File(R"("sk":{"a":0,"k":45},"sa":{"a":0,"k":90})"), 10,
       0, 0, 10, 10},
      {"split position", File(R"("p":{"s":true,"x":{"a":0,"k":30},"y":{"a":0,"k":40}})"), 1, 1, 0,
       31, 41},
      {"split position, keyed",
       File(
           R"("p":{"s":true,"x":{"a":1,"k":[{"t":0,"s":[0]},{"t":10,"s":[100]}]},"y":{"a":0,"k":7}})"),
       0, 0, 5, 50, 7},
      {"auto-orient turns the layer along its path",
       File(R"("p":{"a":1,"k":[{"t":0,"s":[0,0],"to":[0,0],"ti":[0,0]},{"t":10,"s":[0,100]}]})",
            R"(,"ao":1)"),
       10, 0, 5, 0, 60},
      {"a parent moves its child",
       File(R"("p":{"a":0,"k":[10,0]})", R"(,"parent":2)",
            R"({"a":0,"k":{"c":true,"v":[[0,0]],"i":[[0,0]],"o":[[0,0]]}})",
            R"({"ind":2,"nm":"P","ks":{"p":{"a":0,"k":[100,100]},"r":{"a":0,"k":90}}},)"),
       0, 0, 0, 100, 110},
      {"a 3D layer turned half round y mirrors x",
       File(R"("ry":{"a":0,"k":180},"p":{"a":0,"k":[100,50,0]})", R"(,"ddd":1)"), 10, 5, 0, 90, 55},
      {"a 3D layer's z rotation",
       File(R"("rz":{"a":0,"k":90},"p":{"a":0,"k":[0,0,0]})", R"(,"ddd":1)"), 10, 0, 0, 0, 10},
  };
  // Scale 200 and 50 percent turns (10, 4) into (20, 2), and the position then adds (100, 50) for
  // (120, 52). A parent at (100, 100) turned 90 degrees takes the child's (10, 0) to (0, 10), then
  // to (100, 110).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Turning by 90 takes (10, 0) to (0, 10), which is clockwise when y grows downward.
    // Auto-orient turns the point the same way along the downward path, adding (0, 10) to the
    // halfway position (0, 50).
    const std::array<double, 2> got = Placed(c.file, c.x, c.y, c.frame);
    EXPECT_NEAR(got[0], c.wantX, 1e-9);
    EXPECT_NEAR(got[1], c.wantY, 1e-9);
  }
}

TEST(Lottie, ValuesBetweenKeys) {
  // o.x 0 and i.x 1 make the easing curve a straight line.
  const std::string linear =
      R"({"a":1,"k":[{"t":0,"s":[0],"o":{"x":0,"y":0},"i":{"x":1,"y":1}},{"t":10,"s":[100]}]})";
  // Handles (0.42, 0) and (0.58, 1) mirror each other, so halfway in time is halfway in value. A
  // quarter in, though, the value lags behind linear's 25.
  const std::string eased =
      R"({"a":1,"k":[{"t":0,"s":[0],"o":{"x":0.42,"y":0},"i":{"x":0.58,"y":1}},{"t":10,"s":[100]}]})";
  // Arrays in o and i ease each dimension apart: dimension 0 is linear, and dimension 1 is eased
  // like the case above.
  const std::string perDimension =
      R"({"a":1,"k":[{"t":0,"s":[0,0],"o":{"x":[0,0.42],"y":[0,0]},"i":{"x":[1,0.58],"y":[1,1]}},{"t":10,"s":[100,100]}]})";
  // h holds the value until the next key's frame, so frame 9.99 still reads 0.
  const std::string hold = R"({"a":1,"k":[{"t":0,"s":[0],"h":1},{"t":10,"s":[100]}]})";
  // The first key gives its end in e, and the closing key carries no s. The segment runs from 0 to
  // 40: 20 halfway, and 40 at frame 10.
  const std::string oldExport = R"({"a":1,"k":[{"t":0,"s":[0],"e":[40]},{"t":10}]})";
  const struct {
    const char* what;
    std::string property;
    double frame;
    std::size_t dimension;
    double want;
  } cases[] = {
      {"linear, halfway", linear, 5, 0, 50},
      {"before the first key", linear, -3, 0, 0},
      {"after the last key", linear, 12, 0, 100},
      {"eased, symmetric, halfway", eased, 5, 0, 50},
      {"eased, a quarter in: slower than linear", eased, 2.5, 0, 12.916193},
      {"per dimension: the first linear", perDimension, 2.5, 0, 25},
      {"per dimension: the second eased", perDimension, 2.5, 1, 12.916193},
      {"a hold key holds", hold, 9.99, 0, 0},
      {"a hold key's next key", hold, 10, 0, 100},
      {"an old export's end value", oldExport, 5, 0, 20},
      {"an old export's closing key", oldExport, 10, 0, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(PropertyOf(c.property).At(c.frame)[c.dimension], c.want, 1e-6);
  }
}

// The length of the Bezier from 0 to u, by a polyline of a million pieces.
double PolylineLength(const double* p0, const double* p1, const double* p2, const double* p3,
                      double u) {
  // Sums straight steps between a million evenly spaced parameter values, as a measure independent
  // of BezierLength.
  constexpr int kPieces = 1000000;
  double length = 0;
  double px = p0[0], py = p0[1];
  for (int n = 1; n <= kPieces; ++n) {
    const double t = u * n / kPieces, v = 1 - t;
    const double x =
        v * v * v * p0[0] + 3 * v * v * t * p1[0] + 3 * v * t * t * p2[0] + t * t * t * p3[0];
    const double y =
        v * v * v * p0[1] + 3 * v * v * t * p1[1] + 3 * v * t * t * p2[1] + t * t * t * p3[1];
    length += std::hypot(x - px, y - py);
    px = x;
    py = y;
  }
  return length;
}

TEST(Lottie, SpatialPositionMovesByArcLength) {
  // A lopsided path (long first handle) with a cusp-like fold: half the
  // progress is half the path's length, not half its parameter.
  const std::string position =
      R"({"a":1,"k":[{"t":0,"s":[0,0],"to":[300,0],"ti":[0,-20],"o":{"x":0,"y":0},"i":{"x":1,"y":1}},{"t":10,"s":[100,100]}]})";
  const double p0[] = {0, 0}, p1[] = {300, 0}, p2[] = {100, 80}, p3[] = {100, 100};
  const double whole = PolylineLength(p0, p1, p2, p3, 1.0);
  // BezierLength must match the polyline measure to within 1e-4 over the whole curve.
  EXPECT_NEAR(lottie::BezierLength(p0, p1, p2, p3, 2, 1.0), whole, 1e-4);
  const lottie::Property property = PropertyOf(position);
  for (const double frame : {2.5, 5.0, 7.5}) {
    SCOPED_TRACE(frame);
    // With linear easing, the position at frame f must lie f/10 of the way along the path's
    // length.
    const std::vector<double> at = property.At(frame);
    // Find the parameter of that point and measure up to it independently.
    double best = 0, bestDistance = 1e300;
    // This search sweeps 100001 parameter values. p0 is the origin and p1's y is 0, so their terms
    // drop out of x and y here.
    for (int n = 0; n <= 100000; ++n) {
      const double t = n / 100000.0, v = 1 - t;
      const double x = 3 * v * v * t * 300 + 3 * v * t * t * 100 + t * t * t * 100;
      const double y = 3 * v * t * t * 80 + t * t * t * 100;
      const double distance = std::hypot(x - at[0], y - at[1]);
      if (distance < bestDistance) bestDistance = distance, best = t;
    }
    // The point must lie on the curve within 0.01 before its arc length is compared.
    EXPECT_LT(bestDistance, 0.01);
    EXPECT_NEAR(PolylineLength(p0, p1, p2, p3, best), whole * frame / 10, 0.01);
  }
}

TEST(Lottie, FramesRoundHalvesUpAndNeverRepeat) {
  // Builds an animated outline from comma-separated times. find returns npos on the last entry,
  // and substr with length npos - start takes the rest.
  const auto outlineKeys = [](const std::string& times) {
    std::string keys;
    for (std::size_t start = 0; start < times.size();) {
      const std::size_t comma = times.find(',', start);
      const std::string t = times.substr(start, comma - start);
      keys += std::string(keys.empty() ? "" : ",") + R"({"t":)" + t +
              R"(,"s":[{"c":true,"v":[[1,1]],"i":[[0,0]],"o":[[0,0]]}]})";
      start = comma == std::string::npos ? times.size() : comma + 1;
    }
    return R"({"a":1,"k":[)" + keys + "]}";
  };
  const struct {
    const char* what;
    std::string file;
    bool everyFrame;
    std::vector<int32_t> frames;
  } cases[] = {
      {"keys on their own frames", File("", "", outlineKeys("0,12,30")), false, {0, 12, 30}},
      {"halves up, fractions to the nearest",
       File("", "", outlineKeys("-0.5,2.5,7.4")),
       false,
       {0, 3, 7}},
      {"a key on the previous key's frame goes to the next",
       File("", "", outlineKeys("0,0.4,0.6,1")),
       false,
       {0, 1, 2, 3}},
      {"a static outline on the first frame", File(""), false, {0}},
      {"every frame of the outline's keys", File("", "", outlineKeys("2,5")), true, {2, 3, 4, 5}},
      {"every frame a parent moves over",
       File("", R"(,"parent":2)", R"({"a":0,"k":{"c":true,"v":[[0,0]],"i":[[0,0]],"o":[[0,0]]}})",
            R"({"ind":2,"ks":{"r":{"a":1,"k":[{"t":1,"s":[0]},{"t":3,"s":[90]}]}}},)"),
       true,
       {1, 2, 3}},
      {"nothing moves: one entry", File(""), true, {0}},
  };
  // Times -0.5, 2.5 and 7.4 round halves up to 0, 3 and 7. Times 0, 0.4, 0.6 and 1 round to 0, 0,
  // 1 and 1, and each frame already taken moves to the next, giving 0, 1, 2 and 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lottie::ConversionOptions options;
    // kHost keeps the keys' own frames. kEvery writes every frame from the first to the last key
    // of whatever moves the mask, including a parent's rotation keyed at 1 and 3.
    options.keys = c.everyFrame ? lottie::KeyPolicy::kEvery : lottie::KeyPolicy::kHost;
    const Converted converted = Convert(c.file, options);
    ASSERT_EQ(converted.report.tools.size(), 1u);
    EXPECT_EQ(converted.report.tools[0].frames, c.frames);
    for (std::size_t j = 0; j < c.frames.size(); ++j) {
      // Each frame must appear as "[frame] = { index", with index counting entries from 0.
      const std::string head = "[" + std::to_string(c.frames[j]) + "] = { " + std::to_string(j);
      EXPECT_NE(converted.text.find(head), std::string::npos) << head;
    }
  }
}

TEST(Lottie, TheTextIsTheModulesOnTheSameGeometry) {
  lottie::ConversionOptions bspline;
  bspline.tool = MaskTool::kBSpline;
  bspline.keys = lottie::KeyPolicy::kHost;  // the module writes the host's keys
  // The same geometry is given two ways: as a Lottie file, and as a scene for tarnwick-sim's
  // player. The converter's text must equal what the player leaves on the clipboard.
  const std::string lottieText =
      Convert(tests::ReadFile(tests::SourcePath("tests/lottie/equivalent.json")), bspline).text;
  const tests::Played played =
      tests::Play(tests::ReadFile(tests::SourcePath("tests/lottie/equivalent.scene.json")));
  // The clipboard is dereferenced next, so the test stops here if the player left nothing there.
  ASSERT_TRUE(played.result.clipboard);
  EXPECT_EQ(lottieText, *played.result.clipboard);
}

TEST(Lottie, FilesThatCannotBeUsedSayWhereAndWhy) {
  // A one-point closed outline for the extra layer in the parent-loop case.
  const std::string mask = R"({"a":0,"k":{"c":true,"v":[[0,0]],"i":[[0,0]],"o":[[0,0]]}})";
  const struct {
    const char* what;
    std::string json;
    const char* said;
  } cases[] = {
      {"not JSON", "{\n \"fr\": 25,\n x }", "test.json: line 3, column 2: not JSON"},
      {"truncated", R"({"fr":25,"layers":[)", "test.json: line 1, column 20: not JSON"},
      {"not a Lottie file", R"({"items":[]})", "not a Lottie file"},
      {"a number beyond a double", R"({"fr":1e999})",
       "fr: the number 1e999 is beyond what a double holds"},
      {"a duplicate key", R"({"fr":25,"fr":30})", "duplicate key \"fr\""},
      {"no size", R"({"fr":25,"layers":[]})", "w: the size must be a whole number"},
      {"a size of 0", R"({"fr":25,"w":0,"h":10,"layers":[]})", "w: the size"},
      {"a fractional size", R"({"fr":25,"w":10.5,"h":10,"layers":[]})", "w: the size"},
      {"a size past 32 bits", R"({"fr":25,"w":10,"h":2147483648,"layers":[]})", "h: the size"},
      {"a missing parent", File("", R"(,"parent":9)"), "layers[0]: its parent 9 is no layer"},
      {"parents in a loop", File("", R"(,"parent":2)", mask, R"({"ind":2,"parent":1,"ks":{}},)"),
       "its parents form a loop"},
      {"a point that is not a pair",
       File("", "", R"({"a":0,"k":{"v":[[0]],"i":[[0,0]],"o":[[0,0]]}})"),
       "pt.k.v: a point that is not [x, y]"},
      {"a key beyond 32-bit frames",
       File("", "", R"({"a":1,"k":[{"t":3e9,"s":[{"v":[[0,0]],"i":[[0,0]],"o":[[0,0]]}]}]})"),
       "beyond the frames the text can key"},
  };
  // The truncated text {"fr":25,"layers":[ is 19 characters long, so the reader fails at column
  // 20. The size 2147483648 is one past the largest 32-bit signed integer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Convert(c.json);
      ADD_FAILURE() << "accepted";
    } catch (const lottie::LottieError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.said), std::string::npos) << message;
      // Every message begins with the file name and fits on one line.
      EXPECT_EQ(message.rfind("test.json: ", 0), 0u) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

// The quick reader keeps runs of numbers and lists of points apart from
// other values and changes its mind as an array turns out otherwise; every
// such turn must give the document the careful reader gives.
TEST(Lottie, BothReadersReadEveryShapeAlike) {
  const struct {
    const char* json;
    const char* want;
    std::size_t rows;  // the top level kept as rows of numbers: how many
  } cases[] = {
      {"[[1,2],[3,4],[5,6]]", "[[1,2],[3,4],[5,6]]", 3},
      {"[[1,2],[3,4,5]]", "[[1,2],[3,4,5]]", 0},
      {"[[1,2],3]", "[[1,2],3]", 0},
      {"[1,[2,3]]", "[1,[2,3]]", 0},
      {"[[1,2],[3,\"x\"],[4,5]]", "[[1,2],[3,\"x\"],[4,5]]", 0},
      {"[[1,[2]],[3,4]]", "[[1,[2]],[3,4]]", 0},
      {"[[],[]]", "[[],[]]", 2},
      {"[[],[1]]", "[[],[1]]", 0},
      {"[[[1,2],[3,4]],[[5,6]]]", "[[[1,2],[3,4]],[[5,6]]]", 0},
      {"[[1,2],{\"a\":[3,4]},[5,6]]", "[[1,2],{\"a\":[3,4]},[5,6]]", 0},
      {"[[1,2],[3,4],null]", "[[1,2],[3,4],null]", 0},
      {"{\"v\":[[0.5,-2],[1e2,3]],\"c\":true}", "{\"v\":[[0.5,-2],[100,3]],\"c\":true}", 0},
      {"[-0,-0.0,12345678901234567890,0.1]", "[0,-0,1.2345678901234567e+19,0.10000000000000001]",
       0},
      {"[[[[1]]],[[[2]]]]", "[[[[1]]],[[[2]]]]", 0},
      {"[true,false,\"\",[]]", "[true,false,\"\",[]]", 0},
      {"7", "7", 0},
  };
  // Rows counts only when the top level is a run of equal-length number arrays. Three pairs give 3
  // and two empty arrays give 2. A mixed length, nested array, string, object or null gives 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Parse takes an explicit length while ParseCarefully does not. Both must write back the same
    // compact text.
    const JsonDocument quick = JsonDocument::Parse(c.json, std::strlen(c.json), "j");
    const JsonDocument careful = JsonDocument::ParseCarefully(c.json, "j");
    // -0 reads back as 0, while -0.0 keeps its sign. The large integer and 0.1 show their 17-digit
    // double values.
    EXPECT_EQ(tests::JsonText(quick.Root()), c.want);
    EXPECT_EQ(tests::JsonText(careful.Root()), c.want);
    const double* first = nullptr;
    std::size_t rows = 0;
    std::size_t length = 0;
    // Rows fills first, rows and length, but only rows is checked. A false return counts as 0.
    EXPECT_EQ(quick.Root().Rows(first, rows, length) ? rows : 0, c.rows);
  }
}

// A sink may take room for the whole text at once: the bound must hold for
// every file, tool and way of choosing keys, or the text is copied as it grows.
TEST(Lottie, TheTextStaysWithinItsBound) {
  // Six files, two tools and three key policies make 36 conversions, each measured against its own
  // bound.
  for (const char* path :
       {"examples/lottie/moving-window.json", "tests/lottie/chained-masks.json",
        "tests/lottie/equivalent.json", "tests/lottie/nested.json",
        "tests/lottie/lottie-web/dalek.json", "tests/lottie/lottie-web/starfish.json"}) {
    const lottie::LottieFile file = Read(tests::ReadFile(tests::SourcePath(path)));
    for (const MaskTool tool : {MaskTool::kPolygon, MaskTool::kBSpline}) {
      for (const lottie::KeyPolicy keys :
           {lottie::KeyPolicy::kFit, lottie::KeyPolicy::kHost, lottie::KeyPolicy::kEvery}) {
        lottie::ConversionOptions options;
        options.tool = tool;
        options.keys = keys;
        const lottie::Conversion conversion(file, options, path);
        std::size_t size = 0;
        // The sink only adds up byte counts, so the whole size is known without keeping the text.
        conversion.Write([&](const char*, std::size_t bytes) { size += bytes; });
        EXPECT_LE(size, conversion.TextBound()) << path;
      }
    }
  }
}

TEST(Lottie, CompositionsAreChosenByIdThenName) {
  // The precomposition has id comp_0, name Inner, a 64 x 32 size and one mask. The main
  // composition has no layers, and an image asset sits among the assets.
  const std::string precomp =
      R"({"id":"comp_0","nm":"Inner","w":64,"h":32,"layers":[{"ind":1,"ks":{},"masksProperties":[{"pt":)"
      R"({"a":0,"k":{"c":true,"v":[[0,0]],"i":[[0,0]],"o":[[0,0]]}}}]}]})";
  const std::string file = R"({"fr":30,"w":100,"h":100,"nm":"Main","layers":[],"assets":[)" +
                           precomp + R"(,{"id":"image_0","p":"x.png"}]})";
  // Choosing by id or by name must find the same precomposition, shown by its id, its width of 64
  // and its one tool.
  for (const char* name : {"comp_0", "Inner"}) {
    lottie::ConversionOptions options;
    options.composition = name;
    const Converted converted = Convert(file, options);
    EXPECT_EQ(converted.report.composition.id, "comp_0");
    EXPECT_EQ(converted.report.composition.width, 64);
    EXPECT_EQ(converted.report.tools.size(), 1u);
  }
  try {
    // With no choice, the main composition is used. It has no masks, so NoMasksError must point to
    // the composition that has one, with its mask count.
    Convert(file);
    ADD_FAILURE() << "the main composition has no mask";
  } catch (const lottie::NoMasksError& error) {
    EXPECT_NE(std::string(error.what()).find("comp_0 \"Inner\" (1 mask)"), std::string::npos)
        << error.what();
  }
  lottie::ConversionOptions nothing;
  // An id matching no composition is refused with a LottieError.
  nothing.composition = "comp_9";
  EXPECT_THROW(Convert(file, nothing), lottie::LottieError);
}

}  // namespace
}  // namespace tarnwick
