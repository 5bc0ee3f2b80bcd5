// The preview drawn from a conversion's geometry is the text's, read back:
// the same tools, frames and points (to the text's six decimals), and the
// picture's numbers are "%.3f"'s.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "lottie/Conversion.h"
#include "lottieview/ConversionPreview.h"
#include "settings/Preview.h"
#include "settings/SettingsReader.h"
#include "tests/TestSupport.h"

namespace tarnwick {
namespace {

// Each file is converted and written to text, the text is read back, and the result is compared
// with the preview's geometry for the same conversion. The comparison covers mask size, tools,
// keyframe frames and closed flags, and every point and tangent.
TEST(ConversionPreview, GeometryIsTheTextReadBack) {
  const struct {
    const char* file;
    bool everyFrame;
  } cases[] = {{"examples/lottie/moving-window.json", false},
               {"examples/lottie/moving-window.json", true},
               {"tests/lottie/chained-masks.json", false},
               {"tests/lottie/lottie-web/dalek.json", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const lottie::LottieFile file =
        lottie::ReadLottieText(tests::ReadFile(tests::SourcePath(c.file)), c.file);
    lottie::ConversionOptions options;
    // moving-window is run under both key policies: every frame keyed and the host's keys.
    options.keys = c.everyFrame ? lottie::KeyPolicy::kEvery : lottie::KeyPolicy::kHost;
    const lottie::Conversion conversion(file, options, c.file);
    std::string text;
    conversion.Write([&](const char* bytes, std::size_t size) { text.append(bytes, size); });
    const settings::Settings read = settings::ReadSettings(text);
    const settings::Settings drawn = lottieview::SettingsOf(conversion);
    EXPECT_EQ(drawn.maskWidth, read.maskWidth);
    EXPECT_EQ(drawn.maskHeight, read.maskHeight);
    ASSERT_EQ(drawn.polylines.size(), read.polylines.size());
    for (std::size_t t = 0; t < read.polylines.size(); ++t) {
      const settings::SettingsPolyline& want = read.polylines[t];
      const settings::SettingsPolyline& got = drawn.polylines[t];
      EXPECT_EQ(got.tool, want.tool);
      ASSERT_EQ(got.keyframes.size(), want.keyframes.size()) << want.tool;
      for (std::size_t k = 0; k < want.keyframes.size(); ++k) {
        EXPECT_EQ(got.keyframes[k].frame, want.keyframes[k].frame);
        EXPECT_EQ(got.keyframes[k].closed, want.keyframes[k].closed);
        // A preview keyframe without points is one the picture left out; only its frame and closed
        // flag are compared.
        if (got.keyframes[k].points.empty()) continue;  // not drawn
        ASSERT_EQ(got.keyframes[k].points.size(), want.keyframes[k].points.size());
        for (std::size_t p = 0; p < want.keyframes[k].points.size(); ++p) {
          const settings::SettingsPoint& a = got.keyframes[k].points[p];
          const settings::SettingsPoint& b = want.keyframes[k].points[p];
          for (const auto& [x, y] : {std::pair{a.x, b.x},
                                     {a.y, b.y},
                                     {a.lx, b.lx},
                                     {a.ly, b.ly},
                                     {a.rx, b.rx},
                                     {a.ry, b.ry}}) {
            // Six decimals round by at most half of 1e-6, which is 5e-7; the extra sliver allows
            // for floating-point error.
            EXPECT_NEAR(x, y, 5.000001e-7) << want.tool << " keyframe " << k << " point " << p;
          }
        }
      }
    }
  }
}

// Against the C library's own "%.3f" where it is the GNU one.
#ifndef _WIN32
TEST(ConversionPreview, NumbersArePrintfsFixed3) {
  // Signed zero, values at or near a rounding halfway point, the smallest subnormal, and
  // magnitudes up to 1e300. %.3f of 1e300 prints 301 integer digits, hence the 400-byte buffer.
  const double cases[] = {0.0,    -0.0,     0.0005, 0.0015, -0.0004, 2.5,    1234.5675,
                          1e-300, 4.9e-324, 1e15,   9.2e15, 1e300,   -1e300, 0.1 + 0.2};
  // A fixed seed keeps the run repeatable: 20000 values of magnitude 1e-6 to 1e12, alternating in
  // sign.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> exponent(-6.0, 12.0);
  std::vector<double> values(std::begin(cases), std::end(cases));
  for (int n = 0; n < 20000; ++n)
    values.push_back((n % 2 ? -1 : 1) * std::pow(10.0, exponent(random)));
  for (const double v : values) {
    char want[400];
    std::snprintf(want, sizeof want, "%.3f", v);
    ASSERT_EQ(settings::PreviewNumber(v), want) << v;
  }
}

#endif

// Past its budget the picture leaves keyframes out, never the first or last.
TEST(ConversionPreview, DrawnKeyframesKeepTheEndsWithinTheBudget) {
  // Each case gives the keyframe count, points per keyframe, polyline count, and the number of
  // keyframes the picture should draw. For example, 500 keyframes of 10 points draw 200, and
  // 100000 points draw only the two ends.
  const struct {
    std::size_t keyframes, points, polylines, drawn;
  } cases[] = {{1, 10, 1, 1},     {150, 10, 1, 150},  {500, 10, 1, 200},
               {100, 1000, 2, 8}, {100, 1000, 10, 2}, {100, 100000, 1, 2}};
  for (const auto& c : cases) {
    const std::vector<std::size_t> drawn =
        settings::DrawnKeyframes(c.keyframes, c.points, c.polylines);
    EXPECT_EQ(drawn.size(), c.drawn);
    // The ends are always drawn; with a single keyframe, index 0 is both the first and the last.
    EXPECT_EQ(drawn.front(), 0u);
    EXPECT_EQ(drawn.back(), c.keyframes - 1);
  }
}

}  // namespace
}  // namespace tarnwick
