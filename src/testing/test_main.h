// larkbench test [flags] PATH...: runs test files and reports what they found.
//
// Each PATH is a file, run whatever its name, or a folder searched recursively for files named
// *_test.lua (folders reached through a symbolic link are not entered), sorted bytewise by path
// within that PATH. The PATHs are taken in command-line order and each file runs once, however
// many PATHs reach it. Flags may stand among the PATHs; "--" ends the flags.
//
// Flags take the forms -name value, -name=value, --name value and --name=value:
//   --test-timeout SECONDS  each test's time limit, a number above 0 (default 10)
//   --junit FILE            also write the results as JUnit XML to FILE
//   -j N                    run the files in N processes at once, 1 to 64 (default 1)
//   -h, --help              the usage, on the error stream; status 0
// and, internally, --worker FILE, which makes this process the worker of one file for -j.
//
// The report goes to standard output (testing/test_report.h). Exit status: 0 when every test
// passed (pending ones do not fail), 1 when one failed or raised, 2 for a usage error or a test
// file that did not load, 3 when the JUnit file could not be written. Usage errors print one
// line: for a flag, the complaint and then the usage; for a PATH, "larkbench test: " and the
// reason.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runner/output.h"
#include "testing/results.h"
#include "testing/test_file.h"

namespace larkbench::testing {

// The test mode's command line, parsed.
struct testArgs {
  testOptions options;
  std::string junit;   // --junit; empty: none
  int jobs = 1;        // -j
  std::string worker;  // --worker; empty: not a worker
  bool help = false;
  std::vector<std::string> paths;
};

// Parses the arguments after "test" into out; the complaint, or "" when they parse. The
// complaints:
//   flag provided but not defined: -NAME
//   flag needs an argument: -NAME
//   invalid value "TEXT" for flag -test-timeout: not a number of seconds above 0
//   invalid value "TEXT" for flag -j: not a whole number from 1 to 64
//   invalid value "" for flag -junit: an empty file name
//   invalid value "" for flag -worker: an empty file name
//   no test file or folder given
// TEXT in double quotes with backslash escapes; NAME as written unless it holds a control
// character, then quoted the same way.
std::string ParseTestArgs(const std::vector<std::string>& args, testArgs& out);

// The usage text of the test mode.
std::string TestUsage();

// The test files the PATHs name, in the order they run; the reason, or "" when every PATH
// holds one:
//   PATH: REASON                          (cannot be read: the system's reason)
//   PATH is neither a file nor a folder   (a FIFO, a device, a socket)
//   PATH holds no file named *_test.lua
std::string FindTestFiles(const std::vector<std::string>& paths, std::vector<std::string>& files);

// How one test file is run; RunTestFile, or a stand-in in tests.
using fileRunner = std::function<fileResult(const std::string&, const testOptions&)>;

// The command: args are the arguments after "test". With -j above 1 the files run in workers,
// which are this very executable, so runFile must be what its "test --worker" runs too.
int RunTests(const std::vector<std::string>& args, Output& out, const fileRunner& runFile);
// The same with RunTestFile.
int RunTests(const std::vector<std::string>& args, Output& out);

}  // namespace larkbench::testing
