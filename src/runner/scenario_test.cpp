#include "runner/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/clock.h"

namespace larkbench {
namespace {

namespace fs = std::filesystem;

// A world that takes every call and keeps its line, or refuses the call named refuse.
class recordingWorld : public scenarioWorld {
 public:
  base::MaybeError Call(const worldCall& call, std::int64_t& id) override {
    if (call.name == refuse) return base::Error("refused here");
    if (call.name == "monsters.add") id = 101;
    if (call.name == "monsters.fixture") id = static_cast<std::int64_t>(call.args[0].n);
    lines.push_back(std::to_string(call.tick) + (call.afterPass ? "+ " : " ") + lineOf(call, id));
    return std::nullopt;
  }
  std::vector<std::string> lines;
  std::string refuse;
};

// A scenario file of its own in a folder of its own.
struct scenarioFile {
  explicit scenarioFile(const std::string& text) {
    dir = fs::temp_directory_path() / ("larkbench_scenario_" + std::to_string(::getpid()) + "_" +
                                       std::to_string(counter++));
    fs::create_directories(dir);
    path = (dir / "s.lua").string();
    std::ofstream(path) << text;
  }
  ~scenarioFile() { fs::remove_all(dir); }
  static inline int counter = 0;
  fs::path dir;
  std::string path;
};

// Loads text and calls its on_tick(1); returns the error text, empty when it ran.
std::string runTick(const std::string& text, recordingWorld& world, base::Clock& clock) {
  scenarioFile file(text);
  auto [s, err] = Scenario::Load(file.path, clock);
  if (err) return err->msg;
  s->Bind(world);
  if (base::MaybeError e = s->OnTick(1)) return e->msg.substr(e->msg.find("s.lua"));
  return "";
}

TEST(ScenarioLines, EachCallPrintsItsNameAndArguments) {
  base::Clock& clock = base::RealClock();
  recordingWorld world;
  EXPECT_EQ(runTick(R"(function on_tick(t, world)
      world.set{life = 35, hit_every = 2, terrain = "town", focused = false}
      world.zone()
      world.press("f9", "1")
      world.player.hit(5.5)
      local h = world.monsters.add{rarity = "rare", dx = 200, dy = 0}
      h:move(-1e300, 0.1)
      world.monsters.fixture(4):kill()
      world.buffs.set{{name = "a b", time_left = 1/3}, {name = "tab\there"}}
      world.host.apply("x.lua", {["set.size"] = "4"})
      world.set{held_keys = nil}
    end)",
                    world, clock),
            "");
  EXPECT_EQ(world.lines, (std::vector<std::string>{
                             "1 set focused=false hit_every=2 life=35 terrain=town",
                             "1 zone",
                             "1 press f9 1",
                             "1 player.hit 5.5",
                             "1 monsters.add 101 dx=200 dy=0 rarity=rare",
                             "1 monster 101:move -1e+300 0.1",
                             "1 monsters.fixture 4",
                             "1 monster 4:kill",
                             "1 buffs.set {name=a b time_left=0.3333333333333333} {name=\"tab\\there\"}",
                             "1 host.apply x.lua set.size=4",
                             "1 set",
                         }));
}

// What a hostile or careless scenario hands the world: each a clear error naming the call and
// the line, no metamethod of an argument ever run, and the host's own limits on time.
TEST(ScenarioArguments, RefusedWithTheirReason) {
  struct row {
    const char* body;
    const char* error;
  } rows[] = {
      {"world.set{[true] = 1}", "s.lua:1: world.set: a table's keys must be names, or the numbers of a list"},
      {"world.buffs.set{{name = 'x'}, nil, {name = 'y'}}", "s.lua:1: world.buffs.set: a list must run from 1 without gaps"},
      {"world.buffs.set{{{{}}}}", "s.lua:1: world.buffs.set: tables nest too deep for the world"},
      {"world.set{x = print}", "s.lua:1: world.set: a function cannot be handed to the world"},
      {"world.set{held_keys = string.rep('w', 65537)}", "s.lua:1: world.set: a text of 65537 bytes is longer than the 65536 a call takes"},
      {"world.press(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)", "s.lua:1: world.press: more than 16 arguments"},
      {"local t = {} for i = 1, 1025 do t[i] = i end world.buffs.set(t)", "s.lua:1: world.buffs.set: a table of more than 1024 entries"},
      // The count runs out first, unless a slow machine (a sanitizer's build) runs out of time.
      {"for i = 1, 10001 do world.zone() end", "s.lua:1: world.zone: more than 10000 world calls in one call of the scenario|s.lua: on_tick(1) ran past the 50ms"},
      {"local h = world.monsters.fixture(4) h.kill()", "s.lua:1: monster handle expected: call it as handle:kill(...)"},
      {"local h = world.monsters.fixture(4) h.kill({id = 4})", "s.lua:1: monster handle expected: call it as handle:kill(...)"},
      {"world.host.reload()", "s.lua:1: world.host.reload: refused here"},
  };
  base::Clock& clock = base::RealClock();
  for (const row& r : rows) {
    recordingWorld world;
    world.refuse = "host.reload";
    const std::string got =
        runTick(std::string("function on_tick(t, world) ") + r.body + " end", world, clock);
    // An expected text may name two sound outcomes, split by "|": the first exactly, or the
    // start of the second.
    const std::string want = r.error;
    const std::size_t bar = want.find('|');
    EXPECT_TRUE(got == want.substr(0, bar) ||
                (bar != std::string::npos && got.starts_with(want.substr(bar + 1))))
        << r.body << "\n got: " << got;
  }
}

TEST(ScenarioArguments, TablesAreReadRawAndCallsWorkFromAnywhere) {
  base::Clock& clock = base::RealClock();
  recordingWorld world;
  EXPECT_EQ(runTick(R"(function on_tick(t, world)
      local trap = setmetatable({life = 10}, {__index = function() error("read") end,
                                              __pairs = function() error("pairs") end})
      world.set(trap)
      local proxy = setmetatable({}, {__index = function(_, k) world.zone() return 1 end})
      local _ = proxy.anything
      string.gsub("ab", ".", function(c) world.press(c) end)
      table.sort({3, 1, 2}, function(a, b) world.hold("w") return a < b end)
      pcall(world.set, {lfe = 1})
      xpcall(function() error("x") end, function(m) world.release("w") return m end)
    end)",
                    world, clock),
            "");
  ASSERT_GE(world.lines.size(), 5u);
  EXPECT_EQ(world.lines[0], "1 set life=10");
  EXPECT_EQ(world.lines[1], "1 zone");
  EXPECT_EQ(world.lines[2], "1 press a");
  EXPECT_EQ(world.lines[3], "1 press b");
  EXPECT_EQ(world.lines.back(), "1 release w");
}

TEST(ScenarioErrors, NameTheFileAndLineOrTheCall) {
  base::Clock& clock = base::RealClock();
  struct row {
    const char* text;
    const char* error;
  } rows[] = {
      {"function on_tick() error('boom') end", "s.lua:1: boom"},
      {"function on_tick() local function f() return f() + 1 end f() end", "s.lua:1: stack overflow"},
      {"function on_tick() while true do end end", "s.lua: on_tick(1) ran past the 50ms a scenario call has: the time limit of this call ran out"},
      // Memory runs out first, unless a slow machine runs out of time before it.
      {"function on_tick() local s = string.rep('x', 1048576) while true do s = s .. s end end", "s.lua: not enough memory|ran past the 50ms"},
      {"function on_tick() world.zone() end", "s.lua:1: attempt to index global 'world' (a nil value)"},
      {"local x = io.open", "s.lua:1: "},
      {"function on_tick() print('hi') end", "s.lua:1: print is not available to a scenario"},
  };
  for (const row& r : rows) {
    recordingWorld world;
    std::string got = runTick(r.text, world, clock);
    // An expected text may name two sound outcomes, split by "|".
    std::string want = r.error;
    const std::size_t bar = want.find('|');
    bool found = got.find(want.substr(0, bar)) != std::string::npos;
    if (bar != std::string::npos) found = found || got.find(want.substr(bar + 1)) != std::string::npos;
    EXPECT_TRUE(found) << r.text << "\n got: " << got;
  }
}

TEST(ScenarioInput, TheAttemptAsOnInputSeesIt) {
  base::Clock& clock = base::RealClock();
  recordingWorld world;
  scenarioFile file(R"(function on_input(a, world)
      world.set{held_keys = table.concat({a.call, a.plugin, tostring(a.ok), a.outcome, a.code,
                                          a.reason, tostring(a.key), tostring(a.button),
                                          tostring(a.x), tostring(a.y)}, "|")}
    end)");
  auto [s, err] = Scenario::Load(file.path, clock);
  ASSERT_FALSE(err) << err->msg;
  s->Bind(world);
  plugin::InputAttempt tap, click;
  tap.Plugin = click.Plugin = "x.lua";
  tap.Call = "keys.tap";
  tap.Key = "1";
  tap.Outcome = plugin::attemptRefused;
  tap.Code = "cooldown";
  tap.Why = "wait";
  click.Call = "mouse.click";
  click.Key = "left";
  click.X = 3;
  click.Y = 4;
  click.Outcome = plugin::attemptSent;
  EXPECT_FALSE(s->OnInput(2, tap));
  EXPECT_FALSE(s->OnInput(2, click));
  EXPECT_FALSE(s->OnTick(3));  // no on_tick: no call
  EXPECT_EQ(world.lines, (std::vector<std::string>{
                             "2+ set held_keys=keys.tap|x.lua|false|refused|cooldown|wait|1|nil|nil|nil",
                             "2+ set held_keys=mouse.click|x.lua|true|sent|||nil|left|3|4",
                         }));
}

TEST(ScenarioLoad, FilesThatDoNotLoad) {
  base::Clock& clock = base::RealClock();
  auto [missing, err] = Scenario::Load("/nonexistent/s.lua", clock);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->msg, "open /nonexistent/s.lua: No such file or directory");
  scenarioFile bytecode("\x1bLuaJ");
  auto [b, berr] = Scenario::Load(bytecode.path, clock);
  ASSERT_TRUE(berr);
  EXPECT_TRUE(berr->msg.ends_with("s.lua is precompiled bytecode; a scenario is Lua source text"));
  scenarioFile loop("while true do end");
  auto [l, lerr] = Scenario::Load(loop.path, clock);
  ASSERT_TRUE(lerr);
  EXPECT_TRUE(lerr->msg.ends_with("s.lua: its top level ran past the 50ms a scenario call has: "
                                  "the time limit of this call ran out"))
      << lerr->msg;
}

}  // namespace
}  // namespace larkbench
