// One conversion as the command line and the page run it, once the file is
// read and the conversion planned: its text written to the front end's
// sink, and what the run tells a person, in the library's words. Each front
// end says it where and how it says things.
#ifndef TARNWICK_LOTTIE_RUN_H
#define TARNWICK_LOTTIE_RUN_H

#include <string>
#include <vector>

#include "lottie/Conversion.h"

namespace tarnwick::lottie {

struct RunTold {
  std::string summary;                  // Summary
  std::string keys;                     // KeysLine
  std::vector<std::string> notCarried;  // what the text leaves out, a line each
  // Each mask Fusion will move away from where the host draws it between the
  // keys written (DriftLine), in the order of the tools.
  std::vector<std::string> drifting;
  std::string report;  // ReportJson
};

// Writes the conversion's text to `text` (telling `progress` how far it is)
// and says what the run gives beside it; throws std::bad_alloc when memory
// runs out.
RunTold Run(const Conversion& conversion, const TextSink& text, const Progress& progress = nullptr);

}  // namespace tarnwick::lottie

#endif
