// A stand-in for larkbench in the tests of "larkbench test": the same command, but each test
// file holds the record (testing/record.h) of what running it finds, so a test writes down
// exactly the results a file gives, in process (-j 1) and in workers (-j N) alike. A few files
// make the worker misbehave instead:
//   crash           the worker ends with SIGSEGV
//   exit N          it writes "fake worker failed" to its error stream and ends with status N
//   garbage         it prints something that is not a record
//   flood           it prints 65 MiB
//   timeout         a passed test named after the --test-timeout the file was run with
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/output.h"
#include "testing/record.h"
#include "testing/test_main.h"

namespace {

using larkbench::testing::fileResult;

void writeAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

fileResult fakeFile(const std::string& path, const larkbench::testing::testOptions& options) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string text = buf.str();
  if (text.rfind("crash", 0) == 0) {
    ::signal(SIGSEGV, SIG_DFL);
    ::raise(SIGSEGV);
  }
  if (text.rfind("exit ", 0) == 0) {
    writeAll(2, "fake worker failed\n");
    ::_exit(std::stoi(text.substr(5)));
  }
  if (text.rfind("garbage", 0) == 0) {
    writeAll(1, "{\"file\": \n");
    ::_exit(0);
  }
  if (text.rfind("flood", 0) == 0) {
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 65; ++i) writeAll(1, chunk);
    ::_exit(0);
  }
  fileResult f;
  if (text.rfind("timeout", 0) == 0) {
    char name[40];
    std::snprintf(name, sizeof name, "%.17g", options.timeoutSeconds);
    f.tests.push_back({});
    f.tests.back().name = name;
  } else {
    std::string why;
    if (auto decoded = larkbench::testing::DecodeRecord(text, &why)) {
      f = *decoded;
    } else {
      f.loaded = false;
      f.loadError = "not a fake record: " + why;
    }
  }
  f.file = path;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] != "test") return 64;
  args.erase(args.begin());
  int status;
  {
    larkbench::Output out;
    status = larkbench::testing::RunTests(args, out, fakeFile);
    out.Flush();
    if (!out.WriteError().empty()) status = 3;
  }
  return status;
}
