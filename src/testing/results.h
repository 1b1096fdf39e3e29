// What running test files found: one record per test, one per file. The report lines, the JUnit
// XML and the records a worker process hands back (larkbench test -j N) are all made from these,
// so every way of running the files reports the same.
#pragma once

#include <string>
#include <vector>

namespace larkbench::testing {

struct testResult {
  enum class Outcome { passed, failed, error, pending };
  std::vector<std::string> path;  // the describe names around the test, outermost first
  std::string name;               // the it (or pending) name
  Outcome outcome = Outcome::passed;
  // failed: the assertion's one-line message and its detail (both values, the test file's
  // line); error: what the test raised, or that it ran out of time; empty otherwise.
  std::string message;
  std::string detail;
  double seconds = 0;
};

struct fileResult {
  std::string file;  // as the command line found it
  // A file that does not load (a syntax error, an error at its top level outside any it): why,
  // with its file and line; its tests are then the ones found before the error, none run.
  bool loaded = true;
  std::string loadError;
  std::vector<testResult> tests;  // in the order they were declared
  double seconds = 0;
};

// A test's full name: its describe names and its own, joined by single blanks.
std::string FullName(const testResult& t);
// The JUnit classname: the test file, then its describe names, joined by ".".
std::string ClassName(const fileResult& f, const testResult& t);

}  // namespace larkbench::testing
