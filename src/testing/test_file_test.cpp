/*
 * Exercises RunTestFile end to end: each test writes Lua test files into a fresh temporary folder,
 * runs them, and checks the fileResult, mostly through summary, which flattens each test into one
 * line of outcome, full name and message. The first test covers declaration order, hook order and
 * how failures, errors and pending tests are told apart; the second covers time-outs and files
 * that do not load or declare tests too late; the third drives a plugin through larkbench.run and
 * checks what the run API reports and refuses.
 */
#include "testing/test_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace larkbench::testing {
namespace {

namespace fs = std::filesystem;

// A folder of its own holding the given files, removed when it goes.
struct folder {
  using files = std::vector<std::pair<std::string, std::string>>;
  // The name joins the process id with a per-process counter, so two folders made in one process
  // differ and separate test processes running at once do not collide.
  explicit folder(const files& list) {
    dir = fs::temp_directory_path() / ("larkbench_testfile_" + std::to_string(::getpid()) + "_" +
                                       std::to_string(counter++));
    for (const auto& [name, text] : list) {
      // Makes any subfolder the name implies, such as plugins for plugins/x.lua, before the file
      // is written.
      fs::create_directories((dir / name).parent_path());
      // The temporary stream is flushed and closed at the end of this statement, so the file is
      // complete before RunTestFile reads it.
      std::ofstream(dir / name) << text;
    }
  }
  // Takes the whole tree, subfolders and their files included.
  ~folder() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  static inline int counter = 0;
  fs::path dir;
};

// Each test as "OUTCOME full name: message".
std::vector<std::string> summary(const fileResult& r) {
  std::vector<std::string> out;
  // Indexed by the outcome's integer value, so these names must stay in the order of
  // testResult::Outcome.
  static const char* names[] = {"passed", "failed", "error", "pending"};
  for (const testResult& t : r.tests) {
    // As the expectations below show, the full name is the describe path and the test's name
    // joined by spaces, e.g. "outer inner raises".
    std::string line = std::string(names[static_cast<int>(t.outcome)]) + " " + FullName(t);
    // Passed and pending tests carry no message here, so their lines end at the name.
    if (!t.message.empty()) line += ": " + t.message;
    out.push_back(line);
  }
  return out;
}

// The log the third test expects is built by the two before it: "passes" gets outer's before and
// after hook; "raises" gets before outer, before inner, then after outer, which still runs after
// its error (inner has no after hook); the third then sees its own two before hooks appended
// before its assertion runs.
TEST(TestFile, DeclaresRunsAndReportsInOrder) {
  folder f(folder::files{{"t_test.lua", R"(
local log = {}
describe("outer", function()
  before_each(function() log[#log + 1] = "before outer" end)
  after_each(function() log[#log + 1] = "after outer" end)
  it("passes", function() log[#log + 1] = "test 1" end)
  describe("inner", function()
    before_each(function() log[#log + 1] = "before inner" end)
    it("raises", function() error("boom") end)
    it("sees the hooks in order", function()
      assert.same({"before outer", "test 1", "after outer", "before outer", "before inner",
                   "after outer", "before outer", "before inner"}, log)
    end)
  end)
  pending("later")
end)
it("at the top", function() assert.equal(1, 2) end)
)"}});
  fileResult r = RunTestFile(f.path("t_test.lua"), {});
  ASSERT_TRUE(r.loaded) << r.loadError;
  std::vector<std::string> got = summary(r);
  // Four tests in describe blocks and one at the top, reported in declaration order with the
  // pending one in its place.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], "passed outer passes");
  // An error, not a failure: error() raises a string rather than an assertion table, so the
  // message is the Lua error text with its position, counting the empty line that opens the raw
  // string as the chunk's first.
  EXPECT_TRUE(got[1].starts_with("error outer inner raises: ")) << got[1];
  EXPECT_TRUE(got[1].ends_with("t_test.lua:9: boom")) << got[1];
  EXPECT_EQ(got[2], "passed outer inner sees the hooks in order");
  EXPECT_EQ(got[3], "pending outer later");
  // assert.equal's mismatch is reported as failed, unlike the raised string above.
  EXPECT_TRUE(got[4].starts_with("failed at the top: ")) << got[4];
  EXPECT_TRUE(got[4].find("t_test.lua:17:") != std::string::npos) << got[4];
}

TEST(TestFile, TimeOutsAndFilesThatDoNotLoad) {
  folder f(folder::files{{"slow_test.lua", "it('loops', function() while true do end end)\n"
                              "it('after it', function() end)\n"},
            {"bad_test.lua", "it('x', function() end)\nthis is not lua\n"},
            {"top_test.lua", "it('x', function() end)\nerror('at the top')\n"},
            {"late_test.lua", "it('declares late', function() it('inner', function() end) end)\n"}});
  // A one-second limit keeps the endless loop short; the timed-out test becomes an error and the
  // next test still runs and passes, so a time-out does not end the file.
  fileResult slow = RunTestFile(f.path("slow_test.lua"), {.timeoutSeconds = 1});
  EXPECT_EQ(summary(slow), (std::vector<std::string>{
                               "error loops: the test ran past its time limit of 1 s",
                               "passed after it"}));
  // The chunk is compiled before any of it runs, so not even the it above the bad line is declared
  // and the file is reported as not loaded, with the compiler's position.
  fileResult bad = RunTestFile(f.path("bad_test.lua"), {});
  EXPECT_FALSE(bad.loaded);
  EXPECT_TRUE(bad.loadError.find("bad_test.lua:2:") != std::string::npos) << bad.loadError;
  // Here the top level does run: the it is declared, then error stops the file, which is reported
  // as not loaded.
  fileResult top = RunTestFile(f.path("top_test.lua"), {});
  EXPECT_FALSE(top.loaded);
  EXPECT_TRUE(top.loadError.ends_with("top_test.lua:2: at the top")) << top.loadError;
  // A missing file comes back as not loaded rather than throwing.
  fileResult missing = RunTestFile(f.path("none_test.lua"), {});
  EXPECT_FALSE(missing.loaded);
  // Declaring inside a running test is refused and becomes that test's own error; the inner test
  // is never added, so one result remains.
  fileResult late = RunTestFile(f.path("late_test.lua"), {});
  ASSERT_EQ(late.tests.size(), 1u);
  EXPECT_TRUE(late.tests[0].message.find("not while tests run") != std::string::npos)
      << late.tests[0].message;
}

// The Lua tests name the plugin relatively, "../plugins/x.lua", from the test file's own folder;
// the third depends on the second having stored its closed run in the global kept, so their order
// matters.
TEST(TestFile, RunsAPluginAndAsksWhatItDid) {
  folder f(folder::files{{"plugins/x.lua", R"(
plugin = { name = "X", keys = { "1" },
           settings = { { id = "size", label = "Size", type = "int", default = 3 } } }
function on_tick()
  draw.text(10, 20, "life " .. player.life_pct())
  if player.life_pct() < 50 then keys.tap("1") end
  if input.pressed("f9") then error("f9 pressed") end
end
)"},
            {"tests/x_test.lua", R"(
it("drives the plugin", function()
  local run = larkbench.run{plugin = "../plugins/x.lua", life = 40, allow_keys = true, set = {size = 7}}
  run:tick()
  local ops = run:ops()
  assert.equal(1, #ops)
  assert.equal("life 40", ops[1].text)
  assert.same({"1"}, run:taps())
  assert.equal(7, run:setting("size"))
  run.world.player.heal(50)
  run:tick(2)
  assert.equal("life 90", run:ops()[1].text)
  run.world.press("f9")
  run:tick()
  assert.equal(1, #run:errors())
  assert.matches("f9 pressed", run:errors()[1])
  assert.equal("ok", run:status())
  assert.matches("scenario: player.heal 50", run:output())
  local attempts = run:attempts()
  assert.equal("keys.tap", attempts[1].call)
  assert.is_true(attempts[1].ok)
end)
it("scripts the world with a function", function()
  local run = larkbench.run{plugin = "../plugins/x.lua", scenario = function(t, world)
    if t == 2 then world.player.hit(70) end
  end}
  run:tick(2)
  assert.equal("life 30", run:ops()[1].text)
  run:close()
  assert.has_error(function() run:tick() end)
  assert.matches("events: kills 0", run:output()) -- the summary, written by close
  kept = run
end)
it("refuses a run kept past its test", function()
  local ok, err = pcall(kept.output, kept)
  assert.is_false(ok)
  assert.matches("run:output: this run belongs to a test that has ended", err)
end)
it("reports a scenario's error and refuses a tick from inside a tick", function()
  local run
  run = larkbench.run{plugin = "../plugins/x.lua", scenario = function(t, world)
    if t == 1 then run:tick() end
  end}
  local ok, err = pcall(run.tick, run)
  assert.is_false(ok)
  assert.matches("run:tick: the scenario: .*x_test.lua:%d+: run:tick: called from inside this run's own tick", err)
end)
it("refuses an unknown option", function()
  assert.has_error(function() larkbench.run{plugin = "../plugins/x.lua", lfe = 3} end)
  assert.has_error(function() larkbench.run{plugin = "../plugins/none.lua"} end)
end)
it("refuses hostile options with their reason", function()
  local function why(opts)
    local ok, err = pcall(larkbench.run, opts)
    assert.is_false(ok)
    return err
  end
  local p = "../plugins/x.lua"
  assert.matches('invalid value "NaN" for flag %-life: not a finite number', why{plugin = p, life = 0/0})
  assert.matches('invalid value "1e%+300" for flag %-hit%-every: parse error', why{plugin = p, hit_every = 1e300})
  assert.matches("no option \"ticks\"", why{plugin = p, ticks = 3})
  assert.matches("with takes file names", why{plugin = p, with = {1}})
  assert.matches("plugin = \"path/to/x.lua\" is missing", why{life = 3})
  assert.matches("tables nest too deep", why{plugin = p, set = {size = {{}}}})
  local trap = setmetatable({plugin = p}, {__index = function() error("read") end})
  assert.is_nil(select(2, pcall(function() larkbench.run(trap):close() end)))
end)
)"}});
  // Every Lua test must pass: the checks live in its assertions.
  fileResult r = RunTestFile(f.path("tests/x_test.lua"), {});
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ(summary(r), (std::vector<std::string>{
                            "passed drives the plugin",
                            "passed scripts the world with a function",
                            "passed refuses a run kept past its test",
                            "passed reports a scenario's error and refuses a tick from inside a tick",
                            "passed refuses an unknown option",
                            "passed refuses hostile options with their reason"}));
}

}  // namespace
}  // namespace larkbench::testing
