// A Lottie file's masks as Fusion settings text, with its report and
// preview: what tarnwick-lottie and tarnwick-sim lottie run for each file.
#ifndef TARNWICK_CONVERTER_LOTTIE_COMMAND_H
#define TARNWICK_CONVERTER_LOTTIE_COMMAND_H

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::converter {

struct LottieOptions {
  std::string program = "tarnwick-lottie";  // what each line says first
  std::string file;                         // "-": standard input
  bool fileInSummary = false;               // the line says which file, among many
  std::string composition;
  std::string keys = "fit";         // --keys: fit, host or every (--every-frame: every)
  double tolerance = 0.5;           // --tolerance, pixels
  std::string tool = "polygon";     // or "bspline"
  std::vector<std::string> layers;  // --layer: a name, or #N a position
  std::vector<std::string> masks;   // --mask: a name, or #N an index on its layer
  bool names = false;
  std::string out;  // empty: standard output
  std::string report;
  std::string preview;
  std::optional<double> frame;  // --frame: the preview draws this frame
};

// Exit status: 0 converted; 1 the composition has no mask; 2 the command
// line or the file cannot be used; 3 an output could not be written, or
// memory ran out.
int RunLottie(const LottieOptions& options);

}  // namespace tarnwick::converter

#endif
