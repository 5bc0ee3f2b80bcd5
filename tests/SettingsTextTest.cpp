/*
 * Checks the settings-text writer: a TextBuffer filled by the Append* functions must match a saved
 * example byte for byte, keep exact separators and number formats, load in the Lua harness even
 * with infinite and NaN values, and grow its capacity under a limit. A document is always built in
 * one order: document head, then for each tool a tool head, its keyframes (head, point lines,
 * tail) and a tool tail, then the document tail. The bool passed to each point line and tail marks
 * the last one at its level; a last one drops the trailing comma.
 */
#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <string>

#include "fusion/SettingsText.h"
#include "tests/TestSupport.h"

namespace tarnwick {
namespace {

using tests::ReadFile;
using tests::RunHarness;
using tests::SourcePath;

// Lines go straight into the text's room when it is ample, and are written
// aside and appended when it is not: both ways give the same bytes.
TEST(SettingsText, WorkedExampleByteForByte) {
  // Room 0 makes the buffer grow while lines are appended, and 65536 reserves ample room up front,
  // so the two passes cover both ways of writing.
  for (const std::size_t room : {std::size_t{0}, std::size_t{1} << 16}) {
    TextBuffer text;
    text.Reserve(room);
    AppendDocumentHead(text);
    AppendToolHead(text, 0, 1920, 1080);
    AppendKeyframeHead(text, 0, 0);
    AppendPointLine(text, {-0.25, 0.125, 0.05, 0.0, -0.05, 0.0}, false);
    AppendPointLine(text, {0.25, -0.125, 0.0, -0.04, 0.0, 0.04}, true);
    AppendKeyframeTail(text, true);
    AppendToolTail(text, true);
    AppendDocumentTail(text);
    EXPECT_EQ(text.View(), ReadFile(SourcePath("examples/worked-example.expected.txt")))
        << "room " << room;
    // Reserve must leave at least the room asked for, even after the appends have used some of it.
    EXPECT_GE(text.capacity(), room) << "room " << room;
  }
}

// Each case writes one piece alone, so its tabs, CRLF line ends and spacing are compared exactly.
// The spacing ("X= " against "LX =") is literal, -0.0 keeps its sign as "-0.000000", and every
// number has six decimals.
TEST(SettingsText, SeparatorsAndNumbers) {
  const struct {
    const char* name;
    std::string text;
    const char* expected;
  } cases[] = {
      {"point line, not last",
       [] {
         TextBuffer t;
         AppendPointLine(t, {1, -0.0, 0, 0, 0, 0}, false);
         return std::string(t.View());
       }(),
       "\t\t\t\t\t\t\t{ X= 1.000000, Y= -0.000000, LX =0.000000, LY =0.000000, RX=0.000000, "
       "RY=0.000000},\r\n"},
      {"point line, last",
       [] {
         TextBuffer t;
         AppendPointLine(t, {0, 0, 0, 0, 0, 0}, true);
         return std::string(t.View());
       }(),
       "\t\t\t\t\t\t\t{ X= 0.000000, Y= 0.000000, LX =0.000000, LY =0.000000, RX=0.000000, "
       "RY=0.000000}\r\n"},
      {"keyframe tail, not last",
       [] {
         TextBuffer t;
         AppendKeyframeTail(t, false);
         return std::string(t.View());
       }(),
       "\t\t\t\t\t\t},\r\n\t\t\t\t\t\tOrder = 4,\r\n\t\t\t\t\t\tType = "
       "\"Tensioned\",\r\n\t\t\t\t\t}},\r\n"},
      {"tool tail, not last",
       [] {
         TextBuffer t;
         AppendToolTail(t, false);
         return std::string(t.View());
       }(),
       "\t\t\t}\r\n\t\t},\r\n"},
      {"tool tail, last",
       [] {
         TextBuffer t;
         AppendToolTail(t, true);
         return std::string(t.View());
       }(),
       "\t\t\t}\r\n\t\t}\r\n"},
      {"keyframe head, negative frame",
       [] {
         // Frame -1 is written as the key "[-1]", and index 1 is the first value inside the
         // braces.
         TextBuffer t;
         AppendKeyframeHead(t, -1, 1);
         return std::string(t.View());
       }(),
       "\t\t\t\t[-1] = { 1, RH = { 19.6666666666667, 0.333333333333333 }, Flags = { Linear = true, "
       "LockedY = true }, Value = Polyline  {\r\n\t\t\t\t\t\tClosed = true,\r\n\t\t\t\t\t\tPoints "
       "= {\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, c.expected) << c.name;
  }
  // With index 1 the tool is named BSpline1 and its source BSpline1Polyline, and its position is
  // 110. The harness output below gives 100 for index 0, so the position steps by 10 per index.
  TextBuffer toolText;
  AppendToolHead(toolText, 1, 200, 100);
  const std::string_view tool = toolText.View();
  EXPECT_NE(tool.find("\t\tBSpline1 = BSplineMask {\r\n"), std::string_view::npos);
  EXPECT_NE(tool.find("\t\t\t\t\tSourceOp = \"BSpline1Polyline\",\r\n"), std::string_view::npos);
  EXPECT_NE(tool.find("\t\t\tViewInfo = OperatorInfo { Pos = { 522, 110 } },\r\n"),
            std::string_view::npos);
  // Only checks that "OutputSize = Input" begins right after a line end; the rest of that line is
  // not pinned.
  EXPECT_NE(tool.find("\r\nOutputSize = Input"), std::string_view::npos);
}

// Two tools, each with two keyframes of three points, one point holding inf, -inf, NaN and -0.0.
// The harness must parse the whole text (status 0) and report each part.
TEST(SettingsText, LoadsInLuaWithNonFiniteNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TextBuffer text;
  AppendDocumentHead(text);
  for (int mask = 0; mask < 2; ++mask) {
    AppendToolHead(text, mask, 1920, 1080);
    for (int key = 0; key < 2; ++key) {
      // key * 10 gives frames 0 and 10 with indexes 0 and 1, which is what the check on frame 10,
      // index 1 expects.
      AppendKeyframeHead(text, key * 10, key);
      AppendPointLine(text, {0.25, -0.5, inf, -inf, nan, -0.0}, false);
      AppendPointLine(text, {1, 2, 3, 4, 5, 6}, false);
      AppendPointLine(text, {-1, -2, -3, -4, -5, -6}, true);
      // Only the final keyframe of a tool, and below only the final tool, is passed as last, so
      // every other one keeps its comma.
      AppendKeyframeTail(text, key == 1);
    }
    AppendToolTail(text, mask == 1);
  }
  AppendDocumentTail(text);
  const tests::HarnessResult result = RunHarness(std::string(text.View()));
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("mask BSpline0 1920x1080 pos 100\n"), std::string_view::npos);
  EXPECT_NE(result.output.find("mask BSpline1 1920x1080 pos 110\n"), std::string_view::npos);
  EXPECT_NE(result.output.find("spline BSpline1Polyline keyframes 2\n"), std::string_view::npos);
  EXPECT_NE(result.output.find("keyframe BSpline1Polyline frame 10 index 1 points 3\n"),
            std::string_view::npos);
  // The match ends after "nan", so how the harness prints -0.0 is not pinned.
  EXPECT_NE(result.output.find("point BSpline0Polyline 0 0 0.250000 -0.500000 inf -inf nan "),
            std::string_view::npos)
      << result.output;
  EXPECT_NE(result.output.find("masks 2\n"), std::string_view::npos);
}

// A document with no tools still names BSpline1 as the active tool, and the harness reports zero
// masks.
TEST(SettingsText, EmptySelectionLoads) {
  TextBuffer text;
  AppendDocumentHead(text);
  AppendDocumentTail(text);
  EXPECT_EQ(text.View(),
            "{\r\n\tTools = ordered() {\r\n\t},\r\n\tActiveTool = \"BSpline1\"\r\n}\r\n");
  EXPECT_EQ(RunHarness(std::string(text.View())).output, "masks 0\n");
}

// Each case starts from exactly 1000 bytes written at capacity 1000 and asks for `extra` more
// bytes with the guess `expected`. Growth goes to the larger of the bytes needed and half again
// (1500), capped at the limit. A guess above that is taken only if it is within the limit and can
// be allocated. For example, extra 900 needs 1900, which beats 1500; with limit 1200 the result is
// 1200; extra 7001 under limit 8000 needs 8001 and is refused.
TEST(SettingsText, RoomGrowsByHalfAgainOrToTheGuessWithinTheLimit) {
  const std::size_t kNoLimit = TextBuffer::kMaxCapacity;
  const std::size_t kHuge = kNoLimit / 2;  // within the limit, beyond any memory
  enum Way { kExact, kAhead };
  const struct {
    const char* name;
    std::size_t limit;
    Way way;
    std::size_t extra;
    std::size_t expected;
    std::size_t lowest;   // capacity after, at least
    std::size_t highest;  // and at most; 0: refused as out of memory
  } cases[] = {
      {"fits already: no growth", kNoLimit, kExact, 0, 1 << 20, 1000, 1000},
      {"no guess: half again", kNoLimit, kExact, 10, 0, 1500, 1500},
      {"more than half again needed", kNoLimit, kExact, 900, 0, 1900, 1900},
      {"guess below half again is ignored", kNoLimit, kExact, 10, 1200, 1500, 1500},
      {"guess above half again is taken", kNoLimit, kExact, 10, 1 << 20, 1 << 20, 1 << 20},
      {"guess the system cannot meet: plain growth", kNoLimit, kExact, 10, kHuge, 1500, 1500},
      {"far below the limit: half again", 8000, kExact, 1500, 0, 2500, 2500},
      {"near the limit: no more than the limit", 2000, kExact, 10, 0, 1500, 1500},
      {"half again past the limit: the limit", 1200, kExact, 10, 0, 1200, 1200},
      {"a guess past the limit: plain growth", 8000, kExact, 10, 1 << 20, 1500, 1500},
      {"a guess within the limit is taken", 8000, kExact, 10, 1900, 1900, 1900},
      {"up to the limit exactly", 8000, kExact, 7000, 0, 8000, 8000},
      {"one past the limit: refused", 8000, kExact, 7001, 0, 1000, 0},
      {"an estimate past the limit: room up to it", 8000, kAhead, 1 << 20, 0, 8000, 8000},
  };
  for (const auto& c : cases) {
    const std::string written(1000, 'x');
    TextBuffer text(c.limit);
    text.Reserve(written.size());
    text.Append(written.data(), written.size());
    // Capacity must be exactly 1000 for the numbers in the table to hold.
    ASSERT_EQ(text.capacity(), 1000u);
    const auto grow = [&] {
      c.way == kExact ? text.EnsureRoom(c.extra, c.expected)
                      : text.ReserveAhead(c.extra, c.expected);
    };
    // A refused growth throws std::bad_alloc. The checks after it then show that the written text
    // and the old capacity of 1000 survive it.
    if (c.highest == 0) {
      EXPECT_THROW(grow(), std::bad_alloc) << c.name;
    } else {
      grow();
      EXPECT_LE(text.capacity(), c.highest) << c.name;
    }
    EXPECT_EQ(text.View(), written) << c.name;
    EXPECT_GE(text.capacity(), c.lowest) << c.name;
  }
}

// The limit is inclusive: 101 is refused with the text kept, and 100 gives a capacity of exactly
// 100.
TEST(SettingsText, ReservingPastTheLimitIsRefusedAndKeepsTheText) {
  TextBuffer text(100);
  text.Append("kept", 4);
  EXPECT_THROW(text.Reserve(101), std::bad_alloc);
  text.Reserve(100);
  EXPECT_EQ(text.View(), "kept");
  EXPECT_EQ(text.capacity(), 100u);
}

}  // namespace
}  // namespace tarnwick
