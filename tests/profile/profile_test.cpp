// larkbench --profile on the command line: the folded file's grammar and what it shows (a hot
// function over a cold one, an API call as its own frame, never a companion), the summary's
// count, a profiled run printing the very bytes of an unprofiled one (every example plugin, and
// hooks stopped at their deadline), and the profile's errors. Samples are statistical: the
// checks are shares and sums, never times.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/run_process.h"


namespace {

namespace fs = std::filesystem;

const std::string larkbench = LARKBENCH;
const std::string sourceDir = SOURCE_DIR;

using larktest::Ran;

std::string slurp(const std::string& path) { return larktest::Slurp(path); }

class ProfileRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "larkbench_profile_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs larkbench with its working directory at cwd (relative to the source folder).
  Ran run(const std::vector<std::string>& args, const std::string& cwd = ".") {
    return larktest::RunProcess(larkbench, args, sourceDir + "/" + cwd, dir);
  }

  std::string dir;
};

// The folded file: stack -> samples, every line checked against the grammar.
std::map<std::string, std::int64_t> readFolded(const std::string& text) {
  // FRAME;...;FRAME COUNT, each frame "NAME (FILE:LINE)" or "[NAME]".
  static const std::regex line(
      R"(((?:[^;\n]+ \([^;\n()]+:[0-9]+\)|\[[^;\n\]]+\])(?:;(?:[^;\n]+ \([^;\n()]+:[0-9]+\)|\[[^;\n\]]+\]))*) ([0-9]+))");
  std::map<std::string, std::int64_t> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(l, m, line)) << l;
    if (m.size() == 3) {
      EXPECT_EQ(out.count(m[1]), 0u) << "a stack has one line: " << l;
      out[m[1]] = std::stoll(m[2]);
    }
  }
  EXPECT_TRUE(text.empty() || text.back() == '\n');
  return out;
}

std::int64_t sum(const std::map<std::string, std::int64_t>& stacks) {
  std::int64_t n = 0;
  for (const auto& [s, c] : stacks) n += c;
  return n;
}

// The samples the summary reports.
std::int64_t reported(const std::string& err) {
  std::smatch m;
  static const std::regex count(R"(\nprofile: ([0-9]+) samples of )");
  return std::regex_search(err, m, count) ? std::stoll(m[1]) : -1;
}

TEST_F(ProfileRun, TheHotFunctionCarriesTheSamplesAndNoCompanionIsSampled) {
  const std::string folded = dir + "/p.folded";
  Ran r = run({"--virtual-time", "--quiet", "--ticks", "40", "--with=busy.lua", "--profile", folded,
               "tests/profile/hot/hot.lua"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = slurp(folded);
  const auto stacks = readFolded(text);
  ASSERT_GE(sum(stacks), 20) << text;
  EXPECT_EQ(sum(stacks), reported(r.err)) << r.err;
  std::int64_t hot = 0, cold = 0;
  for (const auto& [stack, n] : stacks) {
    EXPECT_EQ(stack.rfind("on_tick (hot.lua:16)", 0), 0u) << stack;
    if (stack.find("hot (hot.lua:4)") != std::string::npos) hot += n;
    if (stack.find("cold (hot.lua:10)") != std::string::npos) cold += n;
  }
  EXPECT_GT(hot * 2, sum(stacks)) << text;
  EXPECT_GT(hot, 5 * cold) << text;
  // The companion worked far harder, and none of it shows.
  EXPECT_EQ(text.find("busy.lua"), std::string::npos) << text;
  EXPECT_EQ(text.find("[player.life_pct]"), std::string::npos) << text;
  EXPECT_NE(r.err.find("profile: hottest by self time\nprofile:    self   total  function\n"
                       "profile: "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("hot (hot.lua:4)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" over 40 ticks\n"), std::string::npos) << r.err;
}

TEST_F(ProfileRun, AnApiCallIsAFrameOfItsOwn) {
  const std::string folded = dir + "/p.folded";
  Ran r = run({"--virtual-time", "--quiet", "--ticks", "40", "--profile", folded,
               "tests/profile/api/api.lua"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto stacks = readFolded(slurp(folded));
  ASSERT_GE(sum(stacks), 20);
  EXPECT_EQ(sum(stacks), reported(r.err));
  auto it = stacks.find("on_tick (api.lua:2);[player.life_pct]");
  ASSERT_NE(it, stacks.end()) << slurp(folded);
  EXPECT_GT(it->second * 10, sum(stacks)) << slurp(folded);
  EXPECT_NE(r.err.find("  [player.life_pct]\n"), std::string::npos) << r.err;
}

// A target whose top level never finishes fails to load, and the profile says where it spun.
TEST_F(ProfileRun, ATargetThatFailsToLoadIsStillProfiled) {
  const std::string folded = dir + "/p.folded";
  Ran r = run({"--profile", folded, "x.lua"}, "tests/cli/toplevel_loop");
  EXPECT_EQ(r.status, 1);
  const auto stacks = readFolded(slurp(folded));
  ASSERT_EQ(stacks.size(), 1u) << slurp(folded);
  EXPECT_EQ(stacks.begin()->first, "main chunk (x.lua:0)");
  EXPECT_EQ(stacks.begin()->second, reported(r.err));
  EXPECT_EQ(r.err.rfind("\nx.lua failed to load:\n", 0), 0u) << r.err;
}

// The arguments of a command-line case, one per line.
std::vector<std::string> caseArgs(const fs::path& c) {
  std::vector<std::string> args;
  std::istringstream in(slurp((c / "args").string()));
  for (std::string a; std::getline(in, a);) args.push_back(a);
  return args;
}

// Every example plugin, run as its command-line cases run it, prints the same bytes profiled
// as not: the samples go to their files and the summary to the error stream only. A hook
// stopped at its deadline is stopped and counted the same way.
TEST_F(ProfileRun, AProfiledRunPrintsWhatAPlainOnePrints) {
  const bool pictures = fs::exists(fs::path(larkbench).parent_path() / "larkbench-render.so");
  std::set<std::string> examples, ran;
  for (const auto& e : fs::directory_iterator(sourceDir + "/examples/plugins")) {
    if (e.path().extension() == ".lua") examples.insert(e.path().filename().string());
  }
  std::vector<fs::path> cases;
  for (const auto& c : fs::directory_iterator(sourceDir + "/tests/cli")) {
    const std::string name = c.path().filename().string();
    if (name.rfind("example_", 0) == 0 || name == "timeout" || name == "timeout_pcall_loop" ||
        name == "error_folding" || name == "draw_auto_disabled") {
      cases.push_back(c.path());
    }
  }
  ASSERT_GT(cases.size(), examples.size());
  for (const fs::path& c : cases) {
    std::vector<std::string> args;
    for (const std::string& a : caseArgs(c)) {
      if (a == "--realtime") continue;  // virtual time never sleeps
      args.push_back(a);
      if (a.find("examples/plugins/") != std::string::npos) ran.insert(fs::path(a).filename());
    }
    args.insert(args.begin(), "--virtual-time");
    const std::string cwd = fs::relative(c, sourceDir).string();
    std::vector<std::string> profiled = args;
    profiled.insert(profiled.begin(), {"--profile", dir + "/p.folded"});
    if (pictures) profiled.insert(profiled.begin(), {"--profile-png", dir + "/p.png"});
    Ran plain = run(args, cwd), sampled = run(profiled, cwd);
    EXPECT_EQ(sampled.status, plain.status) << c;
    EXPECT_EQ(sampled.out, plain.out) << c;
    EXPECT_EQ(sampled.err.substr(0, plain.err.size()), plain.err) << c;
    EXPECT_NE(sampled.err.find("\nprofile: "), std::string::npos) << c;
    EXPECT_EQ(sum(readFolded(slurp(dir + "/p.folded"))), reported(sampled.err)) << c;
  }
  EXPECT_EQ(ran, examples);
}

TEST_F(ProfileRun, ErrorsOfTheProfile) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;  // the error stream's start
  } cases[] = {
      {{"--profile", "/nonexistent/p.folded"},
       3,
       "--profile: cannot write /nonexistent/p.folded: No such file or directory\n"},
      {{"--profile", "p.folded", "--profile-interval", "0"},
       2,
       "--profile-interval 0 is outside 1 to 1000 milliseconds\n"},
      {{"--profile-interval", "5"}, 2, "--profile-interval needs --profile FILE or --profile-png FILE\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--quiet", "--ticks", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("examples/plugins/hello.lua");
    Ran r = run(args, ".");
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
