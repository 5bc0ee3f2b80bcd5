// Choosing what arrives in Fusion: masks by layer and mask, by name or
// position; tool numbers that stay put whatever is chosen; tools named
// after their layer and mask as a Fusion tool may be named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/CommandWords.h"
#include "lottie/Conversion.h"
#include "lottie/fusion/ToolNames.h"
#include "settings/SettingsReader.h"
#include "tests/LottieSupport.h"
#include "tests/TestSupport.h"

namespace tarnwick {
namespace {

// Layers named as given, each holding masks named as given, in a 100 x 100
// composition.
std::string FileOf(const std::vector<std::pair<std::string, std::vector<std::string>>>& layers) {
  // Layers are joined with commas and each gets ind n + 1. So the first layer has ind 1, while the
  // tests refer to it by position #0.
  std::string list;
  for (std::size_t n = 0; n < layers.size(); ++n) {
    std::string masks;
    for (const std::string& mask : layers[n].second) {
      // Every mask is the same closed three-point additive outline. Only its name differs, so
      // cases tell masks apart by name and position alone.
      masks +=
          (masks.empty() ? "" : ",") + std::string(R"({"nm":")") + mask +
          R"(","mode":"a","pt":{"a":0,"k":{"c":true,"v":[[0,0],[9,0],[0,9]],"i":[[0,0],[0,0],[0,0]],"o":[[0,0],[0,0],[0,0]]}}})";
    }
    list += (n == 0 ? "" : ",") + std::string(R"({"ind":)") + std::to_string(n + 1) + R"(,"nm":")" +
            layers[n].first + R"(","ks":{},"masksProperties":[)" + masks + "]}";
  }
  return R"({"fr":25,"w":100,"h":100,"layers":[)" + list + "]}";
}

// Masks are numbered across the whole file in order. Face's Jaw, Eye and Jaw are Polygon0 to
// Polygon2, Body's Arm is Polygon3, the second Face's Brow is Polygon4, and Plate has no masks.
const std::string kFile =
    FileOf({{"Face", {"Jaw", "Eye", "Jaw"}}, {"Body", {"Arm"}}, {"Face", {"Brow"}}, {"Plate", {}}});

// text is filled only when a pointer is given. Exceptions from the converter pass through to the
// caller.
lottie::ConversionReport Report(const std::string& json, const lottie::ConversionOptions& options,
                                std::string* text = nullptr) {
  tests::LottieConverted converted = tests::ConvertLottie(json, options);
  if (text) *text = std::move(converted.text);
  return converted.report;
}

std::vector<std::string> ToolsOf(const lottie::ConversionReport& report) {
  std::vector<std::string> tools;
  for (const lottie::ToolReport& tool : report.tools) tools.push_back(tool.tool);
  return tools;
}

TEST(LottieSelection, MasksAreChosenByLayerAndMask) {
  const struct {
    const char* what;
    std::vector<std::string> layers, masks;
    std::vector<std::string> tools;  // empty: refused
    const char* refusal;
  } cases[] = {
      {"everything", {}, {}, {"Polygon0", "Polygon1", "Polygon2", "Polygon3", "Polygon4"}, ""},
      {"a layer by name", {"Body"}, {}, {"Polygon3"}, ""},
      {"a shared layer name", {"Face"}, {}, {"Polygon0", "Polygon1", "Polygon2", "Polygon4"}, ""},
      {"a layer by position", {"#2"}, {}, {"Polygon4"}, ""},
      {"a mask by name, on every layer", {}, {"Jaw"}, {"Polygon0", "Polygon2"}, ""},
      {"a mask by index", {}, {"#0"}, {"Polygon0", "Polygon3", "Polygon4"}, ""},
      {"both", {"#0"}, {"Eye", "#2"}, {"Polygon1", "Polygon2"}, ""},
      {"two of each", {"Body", "#2"}, {"Arm", "Brow"}, {"Polygon3", "Polygon4"}, ""},
      {"a layer matching nothing",
       {"Head"},
       {},
       {},
       "--layer Head matches no layer with masks in the main composition; those are #0 "
       "\"Face\", #1 \"Body\", #2 \"Face\""},
      {"a layer without masks", {"Plate"}, {}, {}, "--layer Plate matches no layer"},
      {"a mark that is no position", {"#x"}, {}, {}, "--layer #x matches no layer"},
      {"a position past the layers", {"#9"}, {}, {}, "--layer #9 matches no layer"},
      {"a mask not on the chosen layers",
       {"Body"},
       {"Jaw"},
       {},
       "--mask Jaw matches no mask on the chosen layers; their masks are \"Body\" #0 \"Arm\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Tools keep their whole-file numbers whatever is chosen. For example, mask #0 picks each
    // layer's first mask, giving Polygon0, Polygon3 and Polygon4.
    lottie::ConversionOptions options;
    options.selection.layers = c.layers;
    options.selection.masks = c.masks;
    // A choice matching nothing throws UnmatchedChoice instead of returning, which is why an empty
    // tools entry means refused. Plate is never listed as a candidate, since it holds no masks.
    try {
      EXPECT_EQ(ToolsOf(Report(kFile, options)), c.tools);
    } catch (const lottie::UnmatchedChoice& error) {
      // The library names the choice; the command line names its option.
      const std::string line = converter::UnmatchedAsked(error);
      EXPECT_TRUE(c.tools.empty()) << line;
      EXPECT_NE(line.find(c.refusal), std::string::npos) << line;
      std::string plain = line;
      // The command-line line differs from the library's message only by one "--" before the
      // option's name. Removing the first "--" must give back what() exactly.
      plain.erase(plain.find("--"), 2);
      EXPECT_EQ(plain, error.what());
    }
  }
}

TEST(LottieSelection, ListsOfWhatIsThereStopAtTen) {
  std::vector<std::pair<std::string, std::vector<std::string>>> layers;
  // Fourteen layers with one mask each are tested against a choice that matches none. The list
  // names #0 to #9 and sums up the rest as "and 4 more", so L10 never appears.
  for (int n = 0; n < 14; ++n) layers.push_back({"L" + std::to_string(n), {"M"}});
  lottie::ConversionOptions options;
  options.selection.layers = {"nothing"};
  try {
    Report(FileOf(layers), options);
    ADD_FAILURE() << "accepted";
  } catch (const lottie::LottieError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("#9 \"L9\" and 4 more"), std::string::npos) << message;
    EXPECT_EQ(message.find("L10"), std::string::npos) << message;
  }
}

// A chain links the chosen masks of a layer only, the first chosen its
// first; numbers are the whole composition's.
TEST(LottieSelection, AChainLinksTheChosenMasksOnly) {
  lottie::ConversionOptions options;
  // Eye is mask #1 of the first Face. #2 matches only that layer's second Jaw, since Body and the
  // second Face hold one mask each. The result is Polygon1 and Polygon2.
  options.selection.masks = {"Eye", "#2"};
  std::string text;
  const lottie::ConversionReport report = Report(kFile, options, &text);
  EXPECT_EQ(ToolsOf(report), (std::vector<std::string>{"Polygon1", "Polygon2"}));
  // Polygon0 was not chosen, so no tool may take it as its EffectMask. The chain starts at
  // Polygon1.
  EXPECT_EQ(text.find("EffectMask = Input {\r\n\t\t\t\t\tSourceOp = \"Polygon0\""),
            std::string::npos);
  EXPECT_NE(text.find("EffectMask = Input {\r\n\t\t\t\t\tSourceOp = \"Polygon1\""),
            std::string::npos);
  ASSERT_EQ(report.mattes.size(), 1u);
  EXPECT_EQ(report.mattes[0].tool, "Polygon2");
  // The first chosen tool, not Polygon0, is the one written as active.
  EXPECT_NE(text.find("ActiveTool = \"Polygon1\""), std::string::npos);
  // The page's ticks narrow the same way.
  lottie::ConversionOptions ticked;
  // picked holds whole-file mask numbers, so {1, 2} is the same choice as Eye and #2 and must give
  // identical text.
  ticked.selection.picked = std::vector<std::size_t>{1, 2};
  std::string tickedText;
  Report(kFile, ticked, &tickedText);
  EXPECT_EQ(tickedText, text);
  // An empty pick chooses nothing, which is a NoMasksError rather than an unmatched choice.
  ticked.selection.picked->clear();
  EXPECT_THROW(Report(kFile, ticked), lottie::NoMasksError);
}

TEST(LottieSelection, NamesAreFusionToolNames) {
  const struct {
    const char* layer;
    const char* mask;
    const char* name;
  } cases[] = {
      {"Face", "Jaw", "Face_Jaw"},
      {"Left Hand", "Mask 1", "Left_Hand_Mask_1"},
      {"a.b-c (2)", "x/y", "a_b_c_2_x_y"},
      {"Visage",
       "M\xC3\xA2"
       "choire",
       "Visage_M_choire"},
      {"3D Head", "Jaw", "_3D_Head_Jaw"},
      {"", "end", "Layer0_end"},
      {"***", "", "Layer0_Mask0"},
      {"__x__", "__y__", "x_y"},
  };
  // The cases show the naming rules. Each run of other characters, including the two UTF-8 bytes
  // of "â", becomes one underscore, and the ends are trimmed. A leading digit gets an underscore,
  // and an empty or all-symbol part falls back to Layer or Mask plus its index.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh ToolNames is made per case because an instance remembers the names it has given. The
    // single instance below tests that memory.
    lottie::ToolNames names;
    EXPECT_EQ(names.Next(c.layer, 0, c.mask, 0), c.name);
  }
  lottie::ToolNames names;
  EXPECT_EQ(names.Next("Face", 0, "Jaw", 0), "Face_Jaw");
  EXPECT_EQ(names.Next("Face", 0, "Jaw", 1), "Face_Jaw_2");
  // "Face!" cleans to Face, so this is the third Face_Jaw and takes _3, whatever its layer index.
  EXPECT_EQ(names.Next("Face!", 2, "Jaw", 0), "Face_Jaw_3");
  EXPECT_EQ(names.Next("Face", 3, "JawPolyline", 0), "Face_JawPolyline_2");  // Face_Jaw's spline
  EXPECT_EQ(names.Next("A", 4, "BLevel", 0), "A_BLevel");
  EXPECT_EQ(names.Next("A", 4, "B", 1), "A_B_2");  // A_BLevel is another tool's
  // A 300-character layer name is cut to kMostNameFromFile characters. The short mask name then
  // does not appear.
  EXPECT_EQ(names.Next(std::string(300, 'x'), 5, "y", 0),
            std::string(lottie::kMostNameFromFile, 'x'));
}

// Named tools keep their names whatever is chosen, and read back as settings
// by the project's reader and by Lua.
TEST(LottieSelection, NamedToolsReadBack) {
  // Two same-named masks and a layer name starting with a digit exercise both rules, in text that
  // the reader and Lua must accept.
  const std::string file = FileOf({{"Face", {"Jaw", "Jaw"}}, {"3 Body", {"Arm & Leg"}}});
  lottie::ConversionOptions options;
  options.names = true;
  std::string all;
  EXPECT_EQ(ToolsOf(Report(file, options, &all)),
            (std::vector<std::string>{"Face_Jaw", "Face_Jaw_2", "_3_Body_Arm_Leg"}));
  // Choosing only the second Jaw still names it Face_Jaw_2, the name it has when every mask is
  // converted.
  options.selection.masks = {"#1"};
  std::string one;
  EXPECT_EQ(ToolsOf(Report(file, options, &one)), (std::vector<std::string>{"Face_Jaw_2"}));
  for (const std::string* text : {&all, &one}) {
    const settings::Settings read = settings::ReadSettings(*text);
    EXPECT_FALSE(read.polylines.empty());
    for (const settings::SettingsPolyline& polyline : read.polylines) {
      // Each polyline read back belongs to a tool whose name contains Polyline, like
      // Face_Jaw_2Polyline below.
      EXPECT_NE(polyline.tool.find("Polyline"), std::string::npos) << polyline.tool;
    }
#ifndef _WIN32
    // The Lua harness is run only on builds other than Windows.
    EXPECT_EQ(tests::RunHarness(*text).status, 0) << "Lua does not read it";
#endif
  }
  // A named tool's spline takes the tool's name plus Polyline. Its mask input links by SourceOp to
  // Face_Jaw with Source "Mask".
  EXPECT_NE(all.find("\t\tFace_Jaw_2Polyline = BezierSpline {"), std::string::npos);
  EXPECT_NE(all.find("SourceOp = \"Face_Jaw\",\r\n\t\t\t\t\tSource = \"Mask\""), std::string::npos);
}

}  // namespace
}  // namespace tarnwick
