// The test command in process, with a stand-in for the test-file runner: the report lines, the
// closing line and the exit status for every kind of outcome; which files run in which order;
// the flags and their complaints.
#include "testing/test_main.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "testing/run_capture_test.h"

namespace larkbench::testing {
namespace {

using Outcome = testResult::Outcome;


fileResult loaded(std::vector<testResult> tests) {
  fileResult f;
  f.tests = std::move(tests);
  return f;
}

fileResult broken(std::string why) {
  fileResult f;
  f.loaded = false;
  f.loadError = std::move(why);
  return f;
}

// Replaces every "D/" in text with the scratch folder's path.
std::string at(const scratchFolder& dir, std::string text) {
  for (std::size_t i = 0; (i = text.find("D/", i)) != std::string::npos;) {
    text.replace(i, 2, dir.path + "/");
    i += dir.path.size() + 1;
  }
  return text;
}

// The stand-in: each file's results by its name, with file and any "D/" in a load error filled in.
fileRunner fake(const scratchFolder& dir, std::map<std::string, fileResult> byName) {
  return [&dir, byName](const std::string& path, const testOptions&) {
    fileResult f = byName.at(std::filesystem::path(path).filename().string());
    f.file = path;
    f.loadError = at(dir, f.loadError);
    return f;
  };
}

TEST(TestCommand, ReportsEachOutcome) {
  struct row {
    const char* what;
    std::map<std::string, fileResult> files;  // run in name order (a folder's order)
    std::string out, err;
    int status;
  };
  // The unloaded-file row shows the ranking: a_test.lua's failure alone would give status 1, but
  // b_test.lua's load error lifts it to 2, and b's error goes to err while a's and c's lines still
  // reach out.
  const std::vector<row> rows = {
      {"all pass",
       {{"a_test.lua", loaded({test({"math", "sums"}, "adds"), test({}, "top level")})}},
       "ok math sums adds\nok top level\n2 passed, 0 failed\n", "", 0},
      {"a failure, an error and a pending test",
       {{"a_test.lua",
         loaded({test({}, "one"),
                 test({"s"}, "fails", Outcome::failed, "expected equal values",
                      "expected: 1\nactual: 2\na_test.lua:3"),
                 test({"s"}, "raises", Outcome::error, "a_test.lua:5: boom"),
                 test({"s"}, "times out", Outcome::error, "the test ran out of its 10s"),
                 test({}, "later", Outcome::pending)})}},
       "ok one\nFAIL s fails\n  expected equal values\n  expected: 1\n  actual: 2\n"
                    "  a_test.lua:3\nFAIL s raises\n  a_test.lua:5: boom\nFAIL s times out\n"
                    "  the test ran out of its 10s\npending later\n1 passed, 3 failed, 1 pending\n",
       "", 1},
      {"pending does not fail",
       {{"a_test.lua", loaded({test({}, "later", Outcome::pending)})}},
       "pending later\n0 passed, 0 failed, 1 pending\n", "", 0},
      {"no tests at all", {{"a_test.lua", loaded({})}}, "0 passed, 0 failed\n", "", 0},
      {"a message over lines, a detail with an empty line and a final line end",
       {{"a_test.lua",
         loaded({test({}, "x", Outcome::failed, "first\nsecond\n", "one\n\nthree\n")})}},
       "FAIL x\n  first\n  second\n  one\n\n  three\n0 passed, 1 failed\n", "", 1},
      {"a file that does not load: its error, none of its tests, status 2 over a failure",
       {{"a_test.lua", loaded({test({}, "bad", Outcome::failed, "no")})},
        {"b_test.lua", broken("D/b_test.lua:2: '=' expected near 'x'")},
        {"c_test.lua", loaded({test({}, "good")})}},
       "FAIL bad\n  no\nok good\n1 passed, 1 failed\n", "D/b_test.lua:2: '=' expected near 'x'\n",
       2},
      {"a load error that does not name its file gets it",
       {{"b_test.lua", broken("cannot read it\n")}}, "0 passed, 0 failed\n",
       "D/b_test.lua: cannot read it\n", 2},
      {"one that names it first, in any form, does not",
       {{"b_test.lua", broken("D/b_test.lua is a FIFO, not a regular file")},
        {"c_test.lua", broken("D/c_test.lua.bak: a name that only begins like it")}},
       "0 passed, 0 failed\n",
       "D/b_test.lua is a FIFO, not a regular file\n"
       "D/c_test.lua: D/c_test.lua.bak: a name that only begins like it\n", 2},
  };
  // A fresh folder per row keeps one row's files from being found by the next.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scratchFolder dir;
    for (const auto& [name, f] : r.files) dir.Write(name, "");
    ran got = runInProcess({dir.path}, fake(dir, r.files));
    EXPECT_EQ(got.out, at(dir, r.out));
    EXPECT_EQ(got.err, at(dir, r.err));
    EXPECT_EQ(got.status, r.status);
  }
}

// A name with a newline, a tab or a byte that is not UTF-8 is quoted with escapes, while valid
// multi-byte UTF-8 is shown as it is; the failure message under a quoted name is still indented
// plain.
TEST(TestCommand, NamesThatWouldBreakTheLineAreQuoted) {
  scratchFolder dir;
  dir.Write("a_test.lua", "");
  std::map<std::string, fileResult> files = {
      {"a_test.lua", loaded({test({"d\nescribe"}, "it"), test({}, "caf\xC3\xA9 \xE2\x82\xAC"),
                             test({}, "bad \xFF byte", Outcome::pending),
                             test({}, "tab\there", Outcome::failed, "m")})}};
  // Only the report text is checked here; with a failure among the tests the status would be 1.
  ran got = runInProcess({dir.path}, fake(dir, files));
  EXPECT_EQ(got.out,
            "ok \"d\\nescribe it\"\nok caf\xC3\xA9 \xE2\x82\xAC\npending \"bad \\xff byte\"\n"
            "FAIL \"tab\\there\"\n  m\n2 passed, 1 failed, 1 pending\n");
}

// The finder is called directly, without the runner, to see the exact list of paths and its order.
TEST(TestCommand, FindsFilesInOrderOnce) {
  scratchFolder dir;
  // Of these, plain.lua, x_test.lua.txt and other.lua lack the exact _test.lua ending; _test.lua,
  // with nothing before the ending, still counts.
  for (const char* name : {"t/b_test.lua", "t/a_test.lua", "t/A_test.lua", "t/sub/c_test.lua",
                           "t/sub-x_test.lua", "t/plain.lua", "t/x_test.lua.txt", "t/_test.lua",
                           "u/z_test.lua", "u/other.lua", "v/y_test.lua"}) {
    dir.Write(name, "");
  }
  // A linked folder is not walked into, but a linked file is taken under the link's own name.
  std::filesystem::create_directory_symlink(dir.path + "/v", dir.path + "/t/linked");
  std::filesystem::create_symlink(dir.path + "/u/z_test.lua", dir.path + "/t/zz_test.lua");
  std::vector<std::string> files;
  // A later PATH that names a file already found, another spelling of it, and a plain file.
  std::string why = FindTestFiles(
      {dir.path + "/t", dir.path + "/u/other.lua", dir.path + "/t/a_test.lua",
       dir.path + "/t/sub/../a_test.lua", dir.path + "/u"},
      files);
  // An empty string means every PATH was accepted.
  EXPECT_EQ(why, "");
  const std::string t = dir.path + "/t/";
  // Paths sort by bytes over the whole path: "A" (0x41) < "_" (0x5F) < "a", and "sub-x_test.lua"
  // comes before "sub/c_test.lua" since "-" (0x2D) < "/" (0x2F); other.lua is kept because it was
  // named outright.
  std::vector<std::string> want = {t + "A_test.lua", t + "_test.lua",    t + "a_test.lua",
                                   t + "b_test.lua", t + "sub-x_test.lua", t + "sub/c_test.lua",
                                   t + "zz_test.lua", dir.path + "/u/other.lua"};
  EXPECT_EQ(files, want);  // u/z_test.lua is t/zz_test.lua; v/ is reached only through a link
}

// Each row must end with status 2, nothing on standard output and no file run; only flag and
// argument-count problems add the usage text, while problems with a PATH do not.
TEST(TestCommand, UsageErrors) {
  scratchFolder dir;
  dir.Write("t/a_test.lua", "");
  dir.Write("empty/notes.txt", "");
  struct row {
    std::vector<std::string> args;
    std::string firstLine;
    bool usageFollows;
  };
  // Complaints spell a flag with one dash whatever was typed, quote a flag name holding a control
  // byte, and reject -j values out of 1..64 (even one too large for an integer) as well as
  // timeouts that are zero, negative, NaN, infinite, overflowing (1e999), padded or suffixed.
  const std::vector<row> rows = {
      {{}, "no test file or folder given", true},
      {{"--bogus", "D/t"}, "flag provided but not defined: -bogus", true},
      {{"-bogus=1", "D/t"}, "flag provided but not defined: -bogus", true},
      {{"-x\x1b[2J", "D/t"}, "flag provided but not defined: \"-x\\x1b[2J\"", true},
      {{"---j", "D/t"}, "bad flag syntax: ---j", true},
      {{"-=4", "D/t"}, "bad flag syntax: -=4", true},
      {{"D/t", "-j"}, "flag needs an argument: -j", true},
      {{"D/t", "--test-timeout"}, "flag needs an argument: -test-timeout", true},
      {{"-j", "0", "D/t"}, "invalid value \"0\" for flag -j: not a whole number from 1 to 64", true},
      {{"-j=65", "D/t"}, "invalid value \"65\" for flag -j: not a whole number from 1 to 64", true},
      {{"--j", "-1", "D/t"}, "invalid value \"-1\" for flag -j: not a whole number from 1 to 64", true},
      {{"-j", "4x", "D/t"}, "invalid value \"4x\" for flag -j: not a whole number from 1 to 64", true},
      {{"-j", "99999999999999999999", "D/t"},
       "invalid value \"99999999999999999999\" for flag -j: not a whole number from 1 to 64", true},
      {{"-j=", "D/t"}, "invalid value \"\" for flag -j: not a whole number from 1 to 64", true},
      {{"--test-timeout", "0", "D/t"},
       "invalid value \"0\" for flag -test-timeout: not a number of seconds above 0", true},
      {{"--test-timeout=-2", "D/t"},
       "invalid value \"-2\" for flag -test-timeout: not a number of seconds above 0", true},
      {{"--test-timeout", "nan", "D/t"},
       "invalid value \"nan\" for flag -test-timeout: not a number of seconds above 0", true},
      {{"--test-timeout", "inf", "D/t"},
       "invalid value \"inf\" for flag -test-timeout: not a number of seconds above 0", true},
      {{"--test-timeout", "1e999", "D/t"},
       "invalid value \"1e999\" for flag -test-timeout: not a number of seconds above 0", true},
      {{"--test-timeout", " 3", "D/t"},
       "invalid value \" 3\" for flag -test-timeout: not a number of seconds above 0", true},
      {{"--test-timeout", "3s", "D/t"},
       "invalid value \"3s\" for flag -test-timeout: not a number of seconds above 0", true},
      {{"--junit=", "D/t"}, "invalid value \"\" for flag -junit: an empty file name", true},
      {{"D/missing"}, "larkbench test: D/missing: No such file or directory", false},
      {{"D/t", "D/empty"}, "larkbench test: D/empty holds no file named *_test.lua", false},
      {{"/dev/null"}, "larkbench test: /dev/null is neither a file nor a folder", false},
  };
  int calls = 0;
  fileRunner counting = [&](const std::string& path, const testOptions&) {
    ++calls;
    fileResult f;
    f.file = path;
    return f;
  };
  for (const row& r : rows) {
    std::vector<std::string> args;
    for (const std::string& a : r.args) args.push_back(at(dir, a));
    // The first argument labels a failing row; an empty argument list shows as "(none)".
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    ran got = runInProcess(args, counting);
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    // The D/t, D/empty row shows that one bad PATH stops the whole command before the valid folder
    // beside it runs.
    std::string want = at(dir, r.firstLine) + "\n";
    if (r.usageFollows) want += TestUsage();
    EXPECT_EQ(got.err, want);
  }
  EXPECT_EQ(calls, 0);  // no file ran after a usage error
}

// Each row must run its one file with status 0 and hand the runner the parsed timeout: 10 seconds
// when none is given, 0x1p-3 read as a hex float (1/8 = 0.125), and flags accepted after the path
// as well as before it.
TEST(TestCommand, FlagsReachTheRunner) {
  scratchFolder dir;
  const std::string odd = dir.Write("-odd_test.lua", "");
  struct row {
    std::vector<std::string> args;
    double timeout;
  };
  const std::vector<row> rows = {
      {{"D/-odd_test.lua"}, 10},  // a path with a leading dash only after another element
      {{"--test-timeout", "0.25", "D/-odd_test.lua"}, 0.25},
      {{"-test-timeout=0x1p-3", "-j", "1", "D/-odd_test.lua"}, 0.125},
      {{"D/-odd_test.lua", "--test-timeout=1e300", "-j=1"}, 1e300},
      {{"--test-timeout", "7", "--", "D/-odd_test.lua"}, 7},
  };
  for (const row& r : rows) {
    std::vector<std::string> args;
    for (const std::string& a : r.args) args.push_back(at(dir, a));
    // -1 is never a valid timeout, so a runner that was never called fails the comparison.
    double seen = -1;
    ran got = runInProcess(args, [&](const std::string& path, const testOptions& o) {
      seen = o.timeoutSeconds;
      fileResult f;
      f.file = path;
      f.tests.push_back(test({}, "t"));
      return f;
    });
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(seen, r.timeout);
  }
  // A leading-dash file given bare is a flag; after "--" it is a path.
  ran bare = runInProcess({"--", "-odd_test.lua"}, [](const std::string&, const testOptions&) {
    return fileResult{};
  });
  // A "No such file" complaint, rather than a flag complaint, shows the name was taken as a path,
  // looked up relative to the working folder.
  EXPECT_EQ(bare.err, "larkbench test: -odd_test.lua: No such file or directory\n");
}

// Each help spelling prints the usage on the error stream and exits 0, not 2.
TEST(TestCommand, HelpIsTheUsage) {
  for (const char* flag : {"-h", "--help", "-help", "--h"}) {
    ran got = runInProcess({flag}, [](const std::string&, const testOptions&) {
      return fileResult{};
    });
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, TestUsage());
    EXPECT_EQ(got.out, "");
  }
  EXPECT_EQ(TestUsage().find("worker"), std::string::npos);
}

}  // namespace
}  // namespace larkbench::testing
