// Every runnable example of PLUGINS.md, run through larkbench: each block is written to a fresh
// folder as its plugin file, with the scenario and test files that follow it, and run there with
// the block's arguments (as "larkbench test ARGS" for an example of the test mode); the exit status, and the standard output and error stream where the block
// is followed by them, must be exactly what PLUGINS.md shows (tick timings aside, as in the
// command-line cases), and so must the command line it shows the reader.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "docs_text.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Single quotes for the shell.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class RunnableExample : public ::testing::TestWithParam<docs::Runnable> {};

TEST_P(RunnableExample, PrintsWhatPluginsMdShows) {
  const docs::Runnable& r = GetParam();
  char tmpl[] = "/tmp/larkbench-docs-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  fs::create_directories((dir / r.file).parent_path());
  std::ofstream(dir / r.file, std::ios::binary) << r.code;
  for (const auto& [path, text] : r.files) {
    // Inside the run's folder: a block names a place beside the plugin, never one elsewhere.
    const fs::path p = fs::path(path).lexically_normal();
    ASSERT_FALSE(p.is_absolute() || p.empty() || *p.begin() == "..")
        << "PLUGINS.md:" << r.line << ": the file " << path << " is outside the run's folder";
    fs::create_directories((dir / p).parent_path());
    std::ofstream(dir / p, std::ios::binary) << text;
  }

  std::string cmd = "cd " + quoted(dir.string()) + " && " + quoted(LARKBENCH_BIN);
  if (r.testMode) cmd += " test";
  for (const std::string& a : r.args) cmd += " " + quoted(a);
  if (!r.testMode) cmd += " " + quoted(r.file);
  cmd += " >out 2>err </dev/null";
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << cmd;
  const int status = WEXITSTATUS(raw);
  const std::string out = docs::NormaliseTimings(readFile(dir / "out"));
  const std::string err = docs::NormaliseTimings(readFile(dir / "err"));
  fs::remove_all(dir);

  SCOPED_TRACE("the runnable block at PLUGINS.md:" + std::to_string(r.line));
  if (r.hasCommand) {
    std::vector<std::string> run = {"larkbench"};
    if (r.testMode) run.push_back("test");
    run.insert(run.end(), r.args.begin(), r.args.end());
    if (!r.testMode) run.push_back(r.file);
    EXPECT_EQ(r.command, run) << "the command line shown is not the one the example runs";
  }
  EXPECT_EQ(status, r.status) << "stdout:\n" << out << "stderr:\n" << err;
  if (r.hasStdout) {
    EXPECT_EQ(out, docs::NormaliseTimings(r.stdout_));
  }
  if (r.hasStderr) {
    EXPECT_EQ(err, docs::NormaliseTimings(r.stderr_));
  }
}

std::string blockName(const ::testing::TestParamInfo<docs::Runnable>& info) {
  std::string name = "line" + std::to_string(info.param.line) + "_";
  for (char c : info.param.file) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(PluginsMd, RunnableExample,
                         ::testing::ValuesIn(docs::RunnableExamples(docs::ReadRepoFile("PLUGINS.md"))),
                         blockName);

// The blocks are found at all: a renamed info string would otherwise leave nothing to run.
TEST(RunnableExamples, PluginsMdHasThem) {
  EXPECT_FALSE(docs::RunnableExamples(docs::ReadRepoFile("PLUGINS.md")).empty());
}

}  // namespace
