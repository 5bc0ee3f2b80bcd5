/*
 * Registers every Lottie conversion option except the input files on a CLI11 app, each one writing
 * straight into a field of `options` that RunLottie later reads. The checks here reject bad values
 * at parse time, before any file is opened. These checks are the member lists for --keys and
 * --tool, the tolerance and frame ranges, and the rules that --every-frame excludes --keys and
 * that --frame needs --preview.
 */
#include "converter/LottieOptions.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "lottie/fusion/KeyChoice.h"

namespace tarnwick::converter {

void AddLottieOptions(CLI::App* app, LottieOptions& options) {
  app->add_option("--comp", options.composition,
                  "the precomposition to convert, by its asset id or name (default: the main "
                  "composition)")
      ->option_text("ID");
  // Kept as a pointer so that --every-frame can be declared as excluding it.
  CLI::Option* keys =
      app->add_option("--keys", options.keys,
                      "which keys each mask is written with: fit (by default) the host's keys and "
                      "the fewest more that keep Fusion within --tolerance of the host on every "
                      "frame, the host's easing on the keys' handles; host the host's keys, moved "
                      "linearly; every a key on every frame a mask or its layers move")
          ->check(CLI::IsMember({"fit", "host", "every"}))
          ->option_text("fit|host|every");
  // The lambda captures `options` by reference, so `options` must outlive the parse. Giving both
  // this flag and --keys is a parse error because of the excludes below.
  app->add_flag_callback(
         "--every-frame", [&options] { options.keys = "every"; }, "the same as --keys every")
      ->excludes(keys);
  app->add_option("--tolerance", options.tolerance,
                  "how far, in the composition's pixels, the fit lets Fusion leave the host "
                  "(any vertex or handle's end; default 0.5)")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // strtod reads only the leading number of the text. The range test is
            // lottie::UsableTolerance's. The validator accepts on an empty string and otherwise
            // reports the string as CLI11's error.
            const double pixels = std::strtod(text.c_str(), nullptr);
            return lottie::UsableTolerance(pixels) ? std::string()
                                                   : "a number of pixels above 0, at most 1000000";
          },
          "PIXELS"))
      ->option_text("PX");
  app->add_option("--tool", options.tool,
                  "Fusion's tool for each mask: polygon (the Polygon tool, by default) or bspline "
                  "(the module's B-spline tool)")
      ->check(CLI::IsMember({"polygon", "bspline"}))
      ->option_text("polygon|bspline");
  app->add_option("--layer", options.layers,
                  "convert the masks of this layer only, or of all a precomposition layer "
                  "shows: its name, or #N its position in its composition's layer list "
                  "(repeatable)")
      ->option_text("NAME|#N");
  app->add_option("--mask", options.masks,
                  "convert this mask only: its name, or #N its index on its layer (repeatable)")
      ->option_text("NAME|#N");
  app->add_flag("--names", options.names,
                "name each tool after its layer and mask (Face_Jaw; inside a precomposition "
                "Door_Hinge_Mask_1), not Polygon<N>");
  app->add_option("--out", options.out, "write the text to FILE (default: standard output)")
      ->option_text("FILE.setting");
  app->add_option("--report", options.report, "write a JSON report to FILE")
      ->option_text("FILE.json");
  CLI::Option* preview =
      app->add_option("--preview", options.preview, "draw the masks as SVG to FILE")
          ->option_text("FILE.svg");
  // The field is a std::optional and stays empty unless --frame is given. The needs(preview) makes
  // --frame without --preview a parse error.
  app->add_option("--frame", options.frame,
                  "with --preview: draw frame F, each mask as Fusion will move it and, dashed, "
                  "where the host draws it")
      ->needs(preview)
      ->check(CLI::Validator(
          [](const std::string& text) {
            // A frame the text could key: finite, within 32-bit frame numbers.
            const double frame = std::strtod(text.c_str(), nullptr);
            // NaN and infinities fail isfinite. The bound is symmetric, so -2147483648 is refused
            // although it fits in 32 bits, matching the message. For example, 1e10 is refused,
            // while -2147483647 and 2147483647.0 both pass.
            return std::isfinite(frame) && std::fabs(frame) <= 2147483647.0
                       ? std::string()
                       : "a frame number from -2147483647 to 2147483647";
          },
          "FRAME"))
      ->option_text("F");
}

}  // namespace tarnwick::converter
