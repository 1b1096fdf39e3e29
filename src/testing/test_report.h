// The text report of larkbench test on standard output: one line per test, "ok NAME",
// "FAIL NAME" or "pending NAME" (NAME being the test's full name), each failure followed by its
// message and detail lines indented by two blanks, and at the end the closing line
// "N passed, N failed" with ", N pending" when there are any. A test that raised or ran out of
// time is a FAIL line too and counts as failed.
//
// A file that did not load prints no test lines: its error goes to the error stream, after
// "FILE: " unless it begins with the file's name already, its tests are not counted, and the
// run ends with status 2.
#pragma once

#include <string>

#include "runner/output.h"
#include "testing/results.h"

namespace larkbench::testing {

// What the report has counted so far.
struct reportTally {
  int passed = 0;
  int failed = 0;  // failed assertions and errors
  int pending = 0;
  bool notLoaded = false;  // some file did not load
};

// Writes what one file found and counts it.
void ReportFile(const fileResult& f, Output& out, reportTally& tally);

// "N passed, N failed\n", with ", N pending" before the line end when there are any.
std::string ClosingLine(const reportTally& tally);

// The exit status the tally calls for: 2 when a file did not load, else 1 when a test failed,
// else 0.
int StatusOf(const reportTally& tally);

// A test's full name as its report line shows it: unchanged, unless it holds a control
// character or bytes that are not UTF-8, which would break the one line; then in double quotes
// with backslash escapes.
std::string ShownName(const testResult& t);

}  // namespace larkbench::testing
