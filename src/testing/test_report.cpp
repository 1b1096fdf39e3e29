/*
 * Turns each file's results into report lines and keeps a running tally, from which the closing
 * line and the exit status are derived. ReportFile is called once per file, in run order, with one
 * shared reportTally; ClosingLine and StatusOf read that tally once every file has been reported.
 * A file that did not load writes only its error to the error stream and sets notLoaded, which
 * outranks any failure in the status. Test names pass through ShownName, which quotes any name
 * that would break its line.
 */
#include "testing/test_report.h"

#include <string_view>

#include "base/quote.h"
#include "base/unicode.h"

namespace larkbench::testing {

namespace {

// Any byte below 0x20 (tab and newline included) or DEL fails at once; bytes of 0x80 and up pass
// this loop and are left to the UTF-8 check, so a lone 0xFF fails there.
bool oneLine(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return skylark::base::ValidUTF8(s);
}

// Each line of text indented by two blanks; an empty line stays empty, and a final line end
// adds no empty line.
void appendIndented(std::string& out, std::string_view text) {
  // Example: "one\n\nthree\n" drops its final line end, then prints "  one\n", "\n" and "
  // three\n"; an empty line gets no blanks, so no line ends in trailing spaces.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  while (true) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty()) out.append("  ").append(line);
    out += '\n';
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::string ShownName(const testResult& t) {
  std::string name = FullName(t);
  return oneLine(name) ? name : skylark::base::Quote(name);
}

void ReportFile(const fileResult& f, Output& out, reportTally& tally) {
  if (!f.loaded) {
    tally.notLoaded = true;
    std::string why = f.loadError;
    // Most load errors already begin with the file ("FILE:LINE: ...", "FILE is a FIFO, ...").
    const bool named = why.size() > f.file.size() && why.compare(0, f.file.size(), f.file) == 0 &&
                       (why[f.file.size()] == ':' || why[f.file.size()] == ' ');
    if (!named) why = f.file + ": " + why;
    // A line end is added only when missing, so "cannot read it\n" becomes "D/b_test.lua: cannot
    // read it\n" with a single line end.
    if (why.empty() || why.back() != '\n') why += '\n';
    out.Err(why);
    return;
  }
  // A file's lines are gathered first and written with one Out call, after its tests have been
  // counted.
  std::string text;
  for (const testResult& t : f.tests) {
    switch (t.outcome) {
      case testResult::Outcome::passed:
        ++tally.passed;
        text.append("ok ").append(ShownName(t)) += '\n';
        break;
      case testResult::Outcome::pending:
        ++tally.pending;
        text.append("pending ").append(ShownName(t)) += '\n';
        break;
      case testResult::Outcome::failed:
      // An error (a raise or a timeout) is reported and counted exactly like a failed assertion.
      case testResult::Outcome::error:
        ++tally.failed;
        text.append("FAIL ").append(ShownName(t)) += '\n';
        if (!t.message.empty()) appendIndented(text, t.message);
        if (!t.detail.empty()) appendIndented(text, t.detail);
        break;
    }
  }
  out.Out(text);
}

std::string ClosingLine(const reportTally& tally) {
  std::string line = std::to_string(tally.passed) + " passed, " + std::to_string(tally.failed) +
                     " failed";
  // With no pending tests the line stays "N passed, N failed".
  if (tally.pending > 0) line += ", " + std::to_string(tally.pending) + " pending";
  return line + "\n";
}

int StatusOf(const reportTally& tally) {
  // A load failure gives 2 even when tests also failed elsewhere in the run.
  if (tally.notLoaded) return 2;
  return tally.failed > 0 ? 1 : 0;
}

}  // namespace larkbench::testing
