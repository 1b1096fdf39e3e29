// Test pieces for the test command: a scratch folder, the command run in process with both of
// its streams kept, and the stand-in executable (tests/testing/fake_larkbench.cpp) run as a
// process of its own.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/output.h"
#include "testing/test_main.h"

namespace larkbench::testing {

// A test's record, as the report and the worker records read it.
inline testResult test(std::vector<std::string> path, std::string name,
                       testResult::Outcome o = testResult::Outcome::passed,
                       std::string message = "", std::string detail = "", double seconds = 0.5) {
  testResult t;
  t.path = std::move(path);
  t.name = std::move(name);
  t.outcome = o;
  t.message = std::move(message);
  t.detail = std::move(detail);
  t.seconds = seconds;
  return t;
}

class scratchFolder {
 public:
  scratchFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "larktest.XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~scratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  scratchFolder(const scratchFolder&) = delete;
  scratchFolder& operator=(const scratchFolder&) = delete;

  // Writes a file below the folder (its folders made as needed); returns its full path.
  std::string Write(const std::string& rel, const std::string& text) const {
    std::filesystem::path p = std::filesystem::path(path) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  std::string path;
};

inline std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

struct ran {
  int status = -1;
  std::string out, err;
};

// RunTests in this process, its standard output and error stream kept.
inline ran runInProcess(const std::vector<std::string>& args, const fileRunner& runFile) {
  scratchFolder tmp;
  const std::string outPath = tmp.path + "/out", errPath = tmp.path + "/err";
  std::fflush(stdout);
  std::fflush(stderr);
  int saved1 = ::dup(1), saved2 = ::dup(2);
  int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(o, 1);
  ::dup2(e, 2);
  ::close(o);
  ::close(e);
  ran r;
  {
    Output out;
    r.status = RunTests(args, out, runFile);
  }
  ::dup2(saved1, 1);
  ::dup2(saved2, 2);
  ::close(saved1);
  ::close(saved2);
  r.out = readWhole(outPath);
  r.err = readWhole(errPath);
  return r;
}

inline std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The stand-in larkbench run as "fake test ARGS" in folder cwd.
inline ran runFake(const std::vector<std::string>& args, const std::string& cwd) {
  scratchFolder tmp;
  std::string cmd = "cd " + shellQuoted(cwd) + " && " + shellQuoted(LARK_FAKE_LARKBENCH) + " test";
  for (const std::string& a : args) cmd += " " + shellQuoted(a);
  cmd += " >" + shellQuoted(tmp.path + "/out") + " 2>" + shellQuoted(tmp.path + "/err");
  int w = std::system(cmd.c_str());
  ran r;
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  r.out = readWhole(tmp.path + "/out");
  r.err = readWhole(tmp.path + "/err");
  return r;
}

}  // namespace larkbench::testing
