// Runs one test file: a Lua file run in a sandboxed state of its own (the plugins' refusals, a
// larger memory cap) whose top level declares tests with describe, it, before_each, after_each
// and pending, as busted does, and whose tests drive plugins through larkbench.run. Each test runs
// under its own time limit, which counts everything it does, its plugins' ticks included.
// Nothing is printed: what the file found comes back as a fileResult.
#pragma once

#include <string>

#include "testing/results.h"

namespace larkbench::testing {

struct testOptions {
  double timeoutSeconds = 10;  // each test's time limit (--test-timeout)
};

fileResult RunTestFile(const std::string& path, const testOptions& options);

}  // namespace larkbench::testing
