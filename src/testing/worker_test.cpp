// -j N: the worker's record carried byte for byte, what a worker's end means for its file, and
// the stand-in executable run with workers giving the report and the XML of one process.
#include "testing/worker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <regex>

#include "testing/record.h"
#include "testing/run_capture_test.h"

namespace larkbench::testing {
namespace {

using Outcome = testResult::Outcome;


void expectSame(const fileResult& a, const fileResult& b) {
  EXPECT_EQ(a.file, b.file);
  EXPECT_EQ(a.loaded, b.loaded);
  EXPECT_EQ(a.loadError, b.loadError);
  EXPECT_EQ(a.seconds, b.seconds);
  ASSERT_EQ(a.tests.size(), b.tests.size());
  for (std::size_t i = 0; i < a.tests.size(); ++i) {
    EXPECT_EQ(a.tests[i].path, b.tests[i].path);
    EXPECT_EQ(a.tests[i].name, b.tests[i].name);
    EXPECT_EQ(a.tests[i].outcome, b.tests[i].outcome);
    EXPECT_EQ(a.tests[i].message, b.tests[i].message);
    EXPECT_EQ(a.tests[i].detail, b.tests[i].detail);
    EXPECT_EQ(a.tests[i].seconds, b.tests[i].seconds);
  }
}

TEST(WorkerRecord, CarriesEveryByte) {
  const std::string hostile[] = {"",
                                 "plain",
                                 "quote \" backslash \\ slash / line\nend\r\t",
                                 std::string("nul \0 inside", 12),
                                 "not utf-8 \xFF\xFE \xC0\xAF \xED\xA0\x80 cut \xE2\x82",
                                 "{\"hex\": \"41\"}",
                                 "caf\xC3\xA9 \xF0\x9F\x98\x80"};
  for (const std::string& s : hostile) {
    SCOPED_TRACE(s);
    fileResult f;
    f.file = "dir/" + s + "_test.lua";
    f.seconds = 1.25;
    f.tests = {test({s, "outer " + s}, s), test({}, "f", Outcome::failed, s, s + "\n" + s),
               test({}, "e", Outcome::error, s), test({}, "p" + s, Outcome::pending)};
    const std::string line = EncodeRecord(f);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    std::string why;
    std::optional<fileResult> back = DecodeRecord(line + "\n", &why);
    ASSERT_TRUE(back) << why;
    expectSame(*back, f);

    fileResult broken;
    broken.file = s;
    broken.loaded = false;
    broken.loadError = s;
    back = DecodeRecord(EncodeRecord(broken), &why);
    ASSERT_TRUE(back) << why;
    expectSame(*back, broken);
  }
}

TEST(WorkerRecord, TimesThatAreNotFiniteComeBackAsZero) {
  fileResult f;
  f.seconds = std::nan("");
  f.tests = {test({}, "x", Outcome::passed, "", "", INFINITY)};
  std::string why;
  std::optional<fileResult> back = DecodeRecord(EncodeRecord(f), &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->seconds, 0);
  EXPECT_EQ(back->tests[0].seconds, 0);
}

TEST(WorkerRecord, RefusesWhatIsNotARecord) {
  const std::string good =
      R"({"file":"a","loaded":true,"loadError":"","seconds":0,"tests":[)"
      R"({"path":[],"name":"n","outcome":"passed","message":"","detail":"","seconds":0}]})";
  std::string why;
  ASSERT_TRUE(DecodeRecord(good, &why)) << why;
  struct row {
    std::string text, why;
  };
  const std::vector<row> rows = {
      {"", "not JSON"},
      {good.substr(0, good.size() - 1), "not JSON"},
      {good + good, "not JSON"},
      {"[]", "not an object"},
      {R"({"loaded":true})", "no \"file\""},
      {R"({"file":1,"loaded":true})", "the file is not a text"},
      {R"({"file":{"hex":"4"},"loaded":true})", "the file is not a text"},
      {R"({"file":{"hex":"zz"},"loaded":true})", "the file is not a text"},
      {R"({"file":{"hex":"41","x":1},"loaded":true})", "the file is not a text"},
      {R"({"file":"a","loaded":1,"loadError":""})", "\"loaded\" is not true or false"},
      {R"({"file":"a","loaded":true,"loadError":"","seconds":"1","tests":[]})",
       "a time is not a number"},
      {R"({"file":"a","loaded":true,"loadError":"","seconds":0,"tests":{}})",
       "\"tests\" is not a list"},
      {R"({"file":"a","loaded":true,"loadError":"","seconds":0,"tests":[3]})",
       "a test is not an object"},
      {R"({"file":"a","loaded":true,"loadError":"","seconds":0,"tests":[{"path":[],"name":"n",)"
       R"("outcome":"skipped","message":"","detail":"","seconds":0}]})",
       "an unknown outcome"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    why.clear();
    EXPECT_FALSE(DecodeRecord(r.text, &why));
    EXPECT_EQ(why, r.why);
  }
}

TEST(WorkerOutcome, EachWayAWorkerEnds) {
  fileResult good;
  good.file = "a_test.lua";
  good.tests = {test({}, "x")};
  const std::string record = EncodeRecord(good) + "\n";
  struct row {
    int status;
    std::string out, err;
    bool cut;
    std::string why;  // "" for the record itself
  };
  const std::vector<row> rows = {
      {W_EXITCODE(0, 0), record, "", false, ""},
      {W_EXITCODE(0, 0), record, "a stray line\n", false, ""},
      {W_EXITCODE(0, SIGSEGV), record, "", false, "the worker for F ended with signal 11"},
      {W_EXITCODE(0, SIGKILL), "", "", false, "the worker for F ended with signal 9"},
      {W_EXITCODE(4, 0), "", "x\nlarkbench: internal fault: boom\n\n", false,
       "the worker for F ended with status 4: larkbench: internal fault: boom"},
      {W_EXITCODE(3, 0), record.substr(0, 10), "", false, "the worker for F ended with status 3"},
      {W_EXITCODE(0, 0), "", "", false, "the worker for F printed no valid record (not JSON)"},
      {W_EXITCODE(0, 0), "[1]\n", "", false,
       "the worker for F printed no valid record (not an object)"},
      {W_EXITCODE(0, SIGKILL), record, "", true, "the worker for F printed more than 64 MiB"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    fileResult f = WorkerOutcome("F", r.status, r.out, r.err, r.cut);
    if (r.why.empty()) {
      expectSame(f, good);
    } else {
      EXPECT_FALSE(f.loaded);
      EXPECT_EQ(f.file, "F");
      EXPECT_EQ(f.loadError, r.why);
      EXPECT_TRUE(f.tests.empty());
    }
  }
}

// A folder of stand-in test files with every kind of outcome, hostile names among them.
void writeMixedFiles(const scratchFolder& dir) {
  auto record = [](std::vector<testResult> tests) {
    fileResult f;
    f.tests = std::move(tests);
    return EncodeRecord(f);
  };
  dir.Write("t/a_test.lua", record({test({"a"}, "one"), test({"a"}, "two", Outcome::failed,
                                                               "expected equal values",
                                                               "expected: 1\nactual: 2")}));
  dir.Write("t/b_test.lua", record({test({}, "raises", Outcome::error, "b_test.lua:3: boom")}));
  dir.Write("t/c_test.lua", "not a record");  // does not load
  dir.Write("t/d_test.lua", record({test({}, "later", Outcome::pending)}));
  dir.Write("t/e_test.lua",
            record({test({"<&\"'>"}, "\x01 bad \xFF", Outcome::failed, "]]> \x1b[31m", "\0"),
                    test({"d\nx"}, "caf\xC3\xA9")}));
  for (char c = 'f'; c <= 'n'; ++c) {
    dir.Write(std::string("t/sub/") + c + "_test.lua",
              record({test({std::string(1, c)}, "passes"),
                      test({}, std::string(1, c) + " fails", Outcome::failed, "m", "d")}));
  }
  dir.Write("u/z_test.lua", record({test({}, "last")}));
}

std::string withoutTimes(std::string xml) {
  return std::regex_replace(xml, std::regex("time=\"[0-9.]*\""), "time=\"\"");
}

TEST(Workers, SameReportAndXMLAsOneProcess) {
  scratchFolder dir;
  writeMixedFiles(dir);
  ran one = runFake({"--junit", "one.xml", "t", "u/z_test.lua"}, dir.path);
  EXPECT_EQ(one.status, 2);
  EXPECT_EQ(one.err, "t/c_test.lua: not a fake record: not JSON\n");
  EXPECT_NE(one.out.find("ok a one\nFAIL a two\n  expected equal values\n  expected: 1\n"),
            std::string::npos);
  EXPECT_NE(one.out.find("\nok last\n12 passed, 12 failed, 1 pending\n"), std::string::npos)
      << one.out;
  const std::string xmlOne = withoutTimes(readWhole(dir.path + "/one.xml"));
  ASSERT_NE(xmlOne, "");
  for (const char* jobs : {"2", "4", "64"}) {
    SCOPED_TRACE(jobs);
    ran many = runFake({"-j", jobs, "--junit=many.xml", "t", "u/z_test.lua"}, dir.path);
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(withoutTimes(readWhole(dir.path + "/many.xml")), xmlOne);
  }
}

TEST(Workers, ABrokenWorkerIsAFileThatDidNotLoad) {
  scratchFolder dir;
  fileResult f;
  f.tests = {test({}, "fine")};
  dir.Write("t/a_test.lua", "crash");
  dir.Write("t/b_test.lua", "exit 7");
  dir.Write("t/c_test.lua", "garbage");
  dir.Write("t/d_test.lua", "flood");
  dir.Write("t/e_test.lua", EncodeRecord(f));
  ran got = runFake({"-j", "3", "t"}, dir.path);
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(got.out, "ok fine\n1 passed, 0 failed\n");
  EXPECT_EQ(got.err,
            "t/a_test.lua: the worker for t/a_test.lua ended with signal 11\n"
            "t/b_test.lua: the worker for t/b_test.lua ended with status 7: fake worker failed\n"
            "t/c_test.lua: the worker for t/c_test.lua printed no valid record (not JSON)\n"
            "t/d_test.lua: the worker for t/d_test.lua printed more than 64 MiB\n");
}

TEST(Workers, TheTimeLimitReachesTheWorker) {
  scratchFolder dir;
  dir.Write("t/a_test.lua", "timeout");
  dir.Write("t/b_test.lua", "timeout");
  ran got = runFake({"-j", "2", "--test-timeout", "0.1", "t"}, dir.path);
  EXPECT_EQ(got.out, "ok 0.10000000000000001\nok 0.10000000000000001\n2 passed, 0 failed\n");
  EXPECT_EQ(got.status, 0);
}

}  // namespace
}  // namespace larkbench::testing
