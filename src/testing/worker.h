// larkbench test -j N: the test files run in up to N worker processes at once, each one
// larkbench itself (/proc/self/exe, never a path from the environment) started as
// "larkbench test --worker FILE --test-timeout SECONDS", which runs the one file and prints its
// fileResult as one record (testing/record.h) on standard output. The parent hands the results
// on in file order, whatever order the workers finish in, so the report is the same as with one
// process.
//
// A worker that ends by a signal, with a status other than 0, with no valid record, or that
// prints more than maxWorkerOutput bytes (it is then killed) gives a file that did not load,
// with why: "the worker for FILE ended with signal N", "the worker for FILE ended with status N"
// (and ": " with the last line it wrote to its error stream, when it wrote one), "the worker for
// FILE printed no valid record (WHY)", "the worker for FILE printed more than 64 MiB", or
// "cannot start the worker for FILE: REASON".
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "testing/results.h"
#include "testing/test_file.h"

namespace larkbench::testing {

inline constexpr std::size_t maxWorkerOutput = std::size_t{64} << 20;
// Of a worker's error stream only this much is kept, for the reason a failed worker gives.
inline constexpr std::size_t maxWorkerErrors = 4096;

// The arguments after the program name that make larkbench a worker for file.
std::vector<std::string> WorkerArgs(const std::string& file, const testOptions& options);

// What a worker's end means for its file: waitStatus as waitpid gives it, out and err what it
// wrote (out cut short at maxWorkerOutput when cut is set).
fileResult WorkerOutcome(const std::string& file, int waitStatus, const std::string& out,
                         const std::string& err, bool cut);

// Runs files in up to jobs workers and calls report with each result, in the order of files.
void RunInWorkers(const std::vector<std::string>& files, const testOptions& options, int jobs,
                  const std::function<void(const fileResult&)>& report);

}  // namespace larkbench::testing
