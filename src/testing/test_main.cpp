/*
 * Implements the test command: it parses flags and paths, turns the paths into a list of test
 * files with duplicates dropped, runs each through the given fileRunner either in this process or
 * in worker processes, reports each result through one callback, and ends with the closing line,
 * an optional JUnit file and the exit status. A process started with --worker skips all of that
 * and runs only its one file, printing its encoded record on standard output. The runner is a
 * parameter, so the command can be driven by something other than RunTestFile.
 */
#include "testing/test_main.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "base/quote.h"
#include "testing/junit.h"
#include "testing/record.h"
#include "testing/test_report.h"
#include "testing/worker.h"

namespace larkbench::testing {

namespace {

// The statuses set here; StatusOf gives the tests' own.
constexpr int statusUsage = 2;
constexpr int statusOutputLost = 3;
// parseJobs reads at most two digits, so this cap must stay below 100.
constexpr int maxJobs = 64;

// A name or path as a one-line message shows it: as written, unless it holds a control
// character; then quoted.
std::string shown(std::string_view s) {
  for (unsigned char c : s) {
    // One control byte anywhere quotes the whole text, so a name cannot break a one-line message.
    if (c < 0x20 || c == 0x7f) return skylark::base::Quote(s);
  }
  return std::string(s);
}

std::string invalid(const std::string& value, std::string_view name, std::string_view why) {
  return "invalid value " + skylark::base::Quote(value) + " for flag -" + shown(name) + ": " +
         std::string(why);
}

// A whole decimal or hexadecimal floating-point text, finite and above 0.
bool parseSeconds(const std::string& text, double& out) {
  // strtod would skip leading white space itself, so that is refused here, as is empty text.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // end must reach the text's end, so "5s" or "5 " fail; NaN and infinities fail isfinite, and !(v
  // > 0) refuses zero and negatives. E.g. "0x1p-1" gives 0.5 and is accepted.
  if (end != text.c_str() + text.size() || !std::isfinite(v) || !(v > 0)) return false;
  out = v;
  return true;
}

// Decimal digits only, 1 to maxJobs.
bool parseJobs(const std::string& text, int& out) {
  // Two digits at most keeps v from overflowing; "064" is refused by its length though its value
  // is in range.
  if (text.empty() || text.size() > 2) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > maxJobs) return false;
  out = v;
  return true;
}

// Whether a folder entry's name makes it a test file.
bool isTestName(const std::string& name) {
  static constexpr std::string_view suffix = "_test.lua";
  // Only the suffix counts, so a file named exactly _test.lua matches too.
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The test files under folder, sorted bytewise; the reason the walk failed, or "".
std::string walk(const std::string& folder, std::vector<std::string>& found) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code forms report a failure instead of throwing; the loop stops at the first one.
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // A folder is entered (unless it is a link to one, which may lead back up), never run.
    std::error_code dirEc;
    // An entry whose kind cannot be read counts as no folder here and is judged by its name alone.
    if (it->is_directory(dirEc)) continue;
    if (isTestName(it->path().filename().string())) found.push_back(it->path().string());
  }
  if (ec) {
    // At the end iterator there is no entry to name, so the folder itself is reported.
    const std::string where = it == fs::recursive_directory_iterator() ? folder : it->path().string();
    return shown(where) + ": " + ec.message();
  }
  // Sorting makes the order independent of how the file system lists entries; std::string compares
  // bytewise.
  std::sort(found.begin(), found.end());
  return "";
}

// The worker's part: run the one file, print its record.
int runAsWorker(const testArgs& a, Output& out, const fileRunner& runFile) {
  // Only the record reaches standard output, as one line, and the status is 0 whatever the tests
  // did.
  out.Out(EncodeRecord(runFile(a.worker, a.options)) + "\n");
  return 0;
}

}  // namespace

std::string TestUsage() {
  return "usage: larkbench test [flags] PATH...\n"
         "\n"
         "Runs plugin tests written in Lua: each PATH is a test file, or a folder searched for\n"
         "files named *_test.lua.\n"
         "\n"
         "  -j int\n"
         "    \tthe number of test files run at once, each in a process of its own, 1 to 64 "
         "(default 1)\n"
         "  -junit string\n"
         "    \talso write the results as JUnit XML to this file\n"
         "  -test-timeout float\n"
         "    \teach test's time limit in seconds, everything it runs included (default 10)\n";
}

std::string ParseTestArgs(const std::vector<std::string>& args, testArgs& out) {
  bool flagsOver = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-", an empty argument, or anything after "--" is a path, e.g. "-" is taken as a file
    // name.
    if (flagsOver || arg.size() < 2 || arg[0] != '-') {
      out.paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      flagsOver = true;
      continue;
    }
    // One or two dashes are the same: "-j" and "--j" both give the name j.
    std::string_view name = std::string_view(arg).substr(arg[1] == '-' ? 2 : 1);
    // Refuses forms such as "---x" and "-=5".
    if (name.empty() || name[0] == '-' || name[0] == '=') return "bad flag syntax: " + shown(arg);
    std::optional<std::string> value;
    if (std::size_t eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    // Help only without a value: "--help=1" falls through to the unknown-flag complaint. Parsing
    // stops here, so later arguments are not checked.
    if (!value && (name == "h" || name == "help")) {
      out.help = true;
      return "";
    }
    if (name != "test-timeout" && name != "junit" && name != "j" && name != "worker") {
      return "flag provided but not defined: " + shown("-" + std::string(name));
    }
    if (!value) {
      if (i + 1 >= args.size()) return "flag needs an argument: " + shown("-" + std::string(name));
      // The next argument is taken even if it starts with '-', so "-junit -j" names a JUnit file
      // called -j.
      value = args[++i];
    }
    if (name == "test-timeout") {
      if (!parseSeconds(*value, out.options.timeoutSeconds)) {
        return invalid(*value, name, "not a number of seconds above 0");
      }
    } else if (name == "j") {
      if (!parseJobs(*value, out.jobs)) return invalid(*value, name, "not a whole number from 1 to 64");
    } else {
      if (value->empty()) return invalid(*value, name, "an empty file name");
      (name == "junit" ? out.junit : out.worker) = *value;
    }
  }
  // Checked after every flag, so a worker needs no PATH, while "-j 2" alone still complains.
  if (out.paths.empty() && out.worker.empty()) return "no test file or folder given";
  return "";
}

std::string FindTestFiles(const std::vector<std::string>& paths, std::vector<std::string>& files) {
  // A file is known by its device and inode, so that two spellings of one path run it once.
  std::set<std::pair<dev_t, ino_t>> seen;
  auto add = [&](const std::string& file) {
    struct stat st;
    // A file stat cannot read is kept and runs, so its load error is reported; a file seen before
    // is dropped, keeping the place of the first PATH that reached it.
    if (::stat(file.c_str(), &st) == 0 && !seen.insert({st.st_dev, st.st_ino}).second) return;
    files.push_back(file);  // one that cannot be read is run, and says why it does not load
  };
  for (const std::string& path : paths) {
    struct stat st;
    // A PATH that cannot be stat'ed stops the whole search instead of being skipped.
    if (::stat(path.c_str(), &st) != 0) return shown(path) + ": " + std::strerror(errno);
    if (S_ISREG(st.st_mode)) {
      add(path);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return shown(path) + " is neither a file nor a folder";
    std::vector<std::string> found;
    if (std::string why = walk(path, found); !why.empty()) return why;
    // A folder without test files is a usage error, not an empty run.
    if (found.empty()) return shown(path) + " holds no file named *_test.lua";
    for (const std::string& file : found) add(file);
  }
  return "";
}

int RunTests(const std::vector<std::string>& args, Output& out, const fileRunner& runFile) {
  testArgs a;
  if (std::string complaint = ParseTestArgs(args, a); !complaint.empty()) {
    out.Err(complaint + "\n" + TestUsage());
    return statusUsage;
  }
  if (a.help) {
    out.Err(TestUsage());
    return 0;
  }
  if (!a.worker.empty()) return runAsWorker(a, out, runFile);
  std::vector<std::string> files;
  if (std::string why = FindTestFiles(a.paths, files); !why.empty()) {
    out.Err("larkbench test: " + why + "\n");
    return statusUsage;
  }

  reportTally tally;
  std::vector<fileResult> results;  // kept only for --junit
  // Each result is reported as soon as it is handed over; results are kept only when a JUnit file
  // is wanted.
  auto report = [&](const fileResult& f) {
    ReportFile(f, out, tally);
    if (!a.junit.empty()) results.push_back(f);
  };
  if (a.jobs == 1) {
    for (const std::string& file : files) report(runFile(file, a.options));
  } else {
    RunInWorkers(files, a.options, a.jobs, report);
  }
  // The closing line comes before the JUnit file is written, so a failed write still leaves the
  // full report.
  out.Out(ClosingLine(tally));

  if (!a.junit.empty()) {
    if (std::string why = WriteReplacing(a.junit, JUnitXML(results)); !why.empty()) {
      out.Err("--junit: cannot write " + shown(why) + "\n");
      // A lost JUnit file takes the place of the tests' own status, even when every test passed.
      return statusOutputLost;
    }
  }
  return StatusOf(tally);
}

}  // namespace larkbench::testing
