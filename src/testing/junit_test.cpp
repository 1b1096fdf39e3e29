// The JUnit XML: its exact text for a small run, the escaping of hostile texts, and the file
// written whole or not at all, with status 3 when it cannot be.
#include "testing/junit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "testing/run_capture_test.h"

namespace larkbench::testing {
namespace {

using Outcome = testResult::Outcome;

// Builds a testResult; in this helper the time comes fourth, before the optional message and
// detail.
testResult test(std::vector<std::string> path, std::string name, Outcome o, double seconds,
                std::string message = "", std::string detail = "") {
  testResult t;
  t.path = std::move(path);
  t.name = std::move(name);
  t.outcome = o;
  t.seconds = seconds;
  t.message = std::move(message);
  t.detail = std::move(detail);
  return t;
}

TEST(JUnit, SmallRun) {
  fileResult a;
  a.file = "tests/a_test.lua";
  a.seconds = 0.0125;
  a.tests = {test({"bar", "inner"}, "draws", Outcome::passed, 0.001),
             test({"bar"}, "fails", Outcome::failed, 0.0005, "expected equal values",
                  "expected: 1\nactual: 2"),
             test({}, "raises", Outcome::error, 0.25, "a_test.lua:9: boom"),
             test({"bar"}, "later", Outcome::pending, 0)};
  fileResult b;
  b.file = "tests/b_test.lua";
  b.loaded = false;
  // The apostrophes and the < in this message must come out as &apos; and &lt;, in the attribute
  // and in the body alike.
  b.loadError = "tests/b_test.lua:1: unexpected symbol near '<'";
  b.seconds = 0.002;
  // Totals trace as follows: a's 4 tests plus b's one "(load)" case make 5, and errors are
  // "raises" plus b's load error. The time is 0.0125 + 0.002 = 0.0145, printed as 0.015, while a
  // alone prints 0.013. "raises" has no detail, so its error body repeats the message, and "later"
  // has no message, so its skipped element is bare.
  EXPECT_EQ(JUnitXML({a, b}),
            R"xml(<?xml version="1.0" encoding="UTF-8"?>
<testsuites name="larkbench test" tests="5" failures="1" errors="2" skipped="1" time="0.015">
  <testsuite name="tests/a_test.lua" tests="4" failures="1" errors="1" skipped="1" time="0.013">
    <testcase name="draws" classname="tests/a_test.lua.bar.inner" time="0.001"/>
    <testcase name="fails" classname="tests/a_test.lua.bar" time="0.001">
      <failure message="expected equal values">expected: 1&#10;actual: 2</failure>
    </testcase>
    <testcase name="raises" classname="tests/a_test.lua" time="0.250">
      <error message="a_test.lua:9: boom">a_test.lua:9: boom</error>
    </testcase>
    <testcase name="later" classname="tests/a_test.lua.bar" time="0.000">
      <skipped/>
    </testcase>
  </testsuite>
  <testsuite name="tests/b_test.lua" tests="1" failures="0" errors="1" skipped="0" time="0.002">
    <testcase name="(load)" classname="tests/b_test.lua" time="0.000">
      <error message="tests/b_test.lua:1: unexpected symbol near &apos;&lt;&apos;">tests/b_test.lua:1: unexpected symbol near &apos;&lt;&apos;</error>
    </testcase>
  </testsuite>
</testsuites>
)xml");
}

TEST(JUnit, NoFilesAndOddTimes) {
  fileResult f;
  f.file = "t_test.lua";
  // A NaN file time must neither print nor spoil the root total; x's -1 must print as 0.000, and
  // y's 1e300 must be capped at 1e9 seconds.
  f.seconds = std::nan("");
  f.tests = {test({}, "x", Outcome::passed, -1), test({}, "y", Outcome::passed, 1e300)};
  // With no files, the root still carries all five counts, each at zero.
  EXPECT_EQ(JUnitXML({}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"larkbench test\" "
            "tests=\"0\" failures=\"0\" errors=\"0\" skipped=\"0\" time=\"0.000\">\n"
            "</testsuites>\n");
  const std::string xml = JUnitXML({f});
  EXPECT_NE(xml.find("<testcase name=\"x\" classname=\"t_test.lua\" time=\"0.000\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<testcase name=\"y\" classname=\"t_test.lua\" time=\"1000000000.000\"/>"),
            std::string::npos);
  // The root's time, just before the first suite, stays 0.000 because the NaN file time is left
  // out of the sum.
  EXPECT_NE(xml.find("skipped=\"0\" time=\"0.000\">\n  <testsuite"), std::string::npos);
}

TEST(JUnit, Escaping) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct row {
    std::string in, out;
  };
  // Each row pairs an input with its exact escaped form. The markup characters become entities
  // even when they are already escaped, "]]>" loses its >, and the three allowed controls become
  // character references. Other controls and NUL become U+FFFD, DEL and NEL stay, and each byte of
  // a cut, surrogate or overlong sequence becomes its own U+FFFD.
  const std::vector<row> rows = {
      {"plain text", "plain text"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"&amp;", "&amp;amp;"},
      {"]]>", "]]&gt;"},
      {"tab\tline\ncr\r", "tab&#9;line&#10;cr&#13;"},
      {std::string("nul\0x", 5), "nul" + fffd + "x"},
      {"\x01\x08\x0b\x0c\x1b\x1f", fffd + fffd + fffd + fffd + fffd + fffd},
      {"del\x7f", "del\x7f"},                          // allowed in XML 1.0
      {"c1 \xC2\x85", "c1 \xC2\x85"},                  // NEL: allowed too
      {"\xEF\xBF\xBE\xEF\xBF\xBF", fffd + fffd},       // U+FFFE, U+FFFF
      {"\xEF\xBF\xBD", fffd},                          // U+FFFD itself stays
      {"bad \xFF byte", "bad " + fffd + " byte"},
      {"cut \xE2\x82", "cut " + fffd + fffd},
      {"surrogate \xED\xA0\x80", "surrogate " + fffd + fffd + fffd},
      {"overlong \xC0\xAF", "overlong " + fffd + fffd},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
  };
  for (const row& r : rows) {
    // SCOPED_TRACE names the failing input, since all rows share one EXPECT_EQ.
    SCOPED_TRACE(r.in);
    EXPECT_EQ(EscapeXML(r.in), r.out);
  }
}

TEST(JUnit, WrittenByTheCommand) {
  scratchFolder dir;
  dir.Write("t/a_test.lua", "");
  // Stands in for running a file: every file yields one failed test x with message "no", so the
  // command ends with status 1.
  fileRunner one = [](const std::string& path, const testOptions&) {
    fileResult f;
    f.file = path;
    f.tests.push_back(test({}, "x", Outcome::failed, 0, "no"));
    return f;
  };
  // Written, and no part file left behind.
  const std::string xmlPath = dir.path + "/out/report.xml";
  std::filesystem::create_directory(dir.path + "/out");
  // An older report already sits at the path, to check that the new one replaces it.
  dir.Write("out/report.xml", "an older report");
  ran got = runInProcess({"--junit", xmlPath, dir.path + "/t"}, one);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err, "");
  // The failure has no detail, so its body repeats the message.
  EXPECT_NE(readWhole(xmlPath).find("<failure message=\"no\">no</failure>"), std::string::npos);
  // Success must leave no part file behind, because the rename moved it onto the report.
  EXPECT_FALSE(std::filesystem::exists(xmlPath + ".tmp"));

  // Not written: status 3 after the whole report.
  const std::string nowhere = dir.path + "/missing/report.xml";
  // The folder does not exist, so opening the part file fails; the report still goes to standard
  // output, and the status becomes 3 instead of 1.
  got = runInProcess({"--junit=" + nowhere, dir.path + "/t"}, one);
  EXPECT_EQ(got.status, 3);
  EXPECT_EQ(got.out, "FAIL x\n  no\n0 passed, 1 failed\n");
  // The message names the part file, since that is what open tried to create.
  EXPECT_EQ(got.err, "--junit: cannot write " + nowhere + ".tmp: No such file or directory\n");

  // A folder in the file's place: the part file is removed again.
  std::filesystem::create_directory(dir.path + "/folder.xml");
  dir.Write("folder.xml/inside", "");
  // The part file can be written here, but rename cannot replace a folder that holds a file. So
  // the message names the report path with whatever reason the system gives, and the part file
  // must be gone.
  got = runInProcess({"--junit", dir.path + "/folder.xml", dir.path + "/t"}, one);
  EXPECT_EQ(got.status, 3);
  EXPECT_EQ(got.err.rfind("--junit: cannot write " + dir.path + "/folder.xml: ", 0), 0u) << got.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/folder.xml.tmp"));
}

}  // namespace
}  // namespace larkbench::testing
