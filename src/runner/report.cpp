/*
 * Picks the report form: JSON lines under --json, text otherwise, both writing to out.
 */
#include "runner/report.h"

#include "runner/json_lines.h"
#include "runner/text_report.h"

namespace larkbench {

std::unique_ptr<Report> makeReport(const Flags& f, Output& out) {
  if (f.json) return std::make_unique<jsonLines>(out);
  return std::make_unique<textReport>(out);
}

}  // namespace larkbench
