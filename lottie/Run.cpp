/*
 * Writes the conversion's text first, then turns its report into the summary, key line, drift
 * lines and JSON that a front end shows.
 */
#include "lottie/Run.h"

#include "lottie/Report.h"

namespace tarnwick::lottie {

RunTold Run(const Conversion& conversion, const TextSink& text, const Progress& progress) {
  conversion.Write(text, progress);
  const ConversionReport& report = conversion.report();
  RunTold told;
  told.summary = Summary(report);
  told.keys = KeysLine(report);
  told.notCarried = report.notCarried;
  for (const ToolReport& tool : report.tools) {
    // Only tools with at least one drift range get a line.
    if (!tool.drift.ranges.empty()) told.drifting.push_back(DriftLine(tool));
  }
  told.report = ReportJson(report);
  return told;
}

}  // namespace tarnwick::lottie
