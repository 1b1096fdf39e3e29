/*
 * Gives Lua test files a larkbench.run{...} call that opens a scripted game session and returns a
 * handle whose methods tick it and read back what it produced. newRun reads the options table into
 * Flags and opens a runSession whose recordingReport writes the usual text report into the run's
 * captured output while also keeping logs, plugin errors, events and input attempts for the
 * methods to return. Each run is owned by a runRegistry; the Lua handle is a userdata holding only
 * a pointer to it, which endTest clears so that later calls raise "belongs to a test that has
 * ended". An optional scenario function becomes the session's script and is called on each tick
 * with the tick number and the run's world table.
 */
#include "testing/test_run.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

#include "base/clock.h"
#include "base/format.h"
#include "base/text.h"
#include "base/text.h"
#include "plugin/host.h"
#include "runner/json_lines.h"
#include "runner/run.h"
#include "runner/session.h"
#include "runner/text_report.h"
#include "runner/world_calls.h"
#include "sandbox/sandbox.h"

namespace larkbench::testing {

namespace {

using nlohmann::json;

// A run's output is kept for run:output(), up to this much of each stream.
constexpr std::size_t maxOutputBytes = std::size_t(4) << 20;
// What one test may have open at once: each run holds a host and its plugins' states.
constexpr std::size_t maxRuns = 32;
// The most ticks one run:tick call runs.
constexpr double maxTicksPerCall = 1e6;
// The attempts a run keeps for run:attempts(): a plugin may ask thousands of times a tick.
constexpr std::size_t maxKeptAttempts = 100000;

// The run's report: the text form into the kept output, and what the run's methods answer.
class recordingReport : public Report {
 public:
  explicit recordingReport(Output& out) : text(out) {}

  void Notice(std::string_view t) override { text.Notice(t); }
  void Log(const std::string& plugin, std::string_view t) override {
    text.Log(plugin, t);
    // Only the log text is kept; the plugin's name is dropped.
    logs.emplace_back(t);
  }
  void Scenario(std::int64_t tick, std::string_view t) override { text.Scenario(tick, t); }
  void Attempt(const plugin::InputAttempt& a) override {
    text.Attempt(a);
    // Beyond the cap, attempts still reach the text report but are no longer kept.
    if (attempts.size() < maxKeptAttempts) attempts.push_back(a);
  }
  void Input(const sinkEvent& ev) override { text.Input(ev); }
  void Header(const runHeader& h) override { text.Header(h); }
  void Tick(const tickView& t) override {
    text.Tick(t);
    // The target and each companion are checked after every tick.
    noteErrors(t.tick, t.target);
    for (const plugin::PluginPtr& c : t.companions) noteErrors(t.tick, *c);
    // Events are stored as JSON text and parsed back into Lua tables by run:events.
    for (const events::Event& ev : t.events) events.push_back(eventJSON(t.tick, ev));
  }
  void Summary(const runSummary& s) override { text.Summary(s); }

  std::vector<std::string> logs, errors, events;
  std::vector<plugin::InputAttempt> attempts;

 private:
  // A plugin whose error count rose on this tick erred on it.
  void noteErrors(int, const plugin::Plugin& p) {
    plugin::Status st = p.Status();
    // The count is kept per plugin file and starts at 0. If the count rises by several within one
    // tick, only one entry is recorded, holding the latest error text.
    int& seen = errorCounts[p.File];
    if (st.Errors > seen) errors.push_back(st.Err);
    seen = st.Errors;
  }
  textReport text;
  std::map<std::string, int> errorCounts;
};

// A test's own function as the run's on_tick: called with the tick and the run's world.
class functionScript : public worldScript {
 public:
  // Borrows the run's binding and the registry reference to the scenario function; the testRun
  // owns both for as long as the session uses this script.
  functionScript(lua_State* L, int fnRef, worldBinding& binding)
      : L(L), fnRef(fnRef), binding(binding) {}
  base::MaybeError OnTick(std::int64_t t) override {
    // During the function's own call afterPass is false, unlike between ticks, and calls starts
    // again from 0.
    binding.tick = t;
    binding.afterPass = false;
    binding.calls = 0;
    lua_rawgeti(L, LUA_REGISTRYINDEX, fnRef);
    lua_pushnumber(L, static_cast<double>(t));
    lua_rawgeti(L, LUA_REGISTRYINDEX, binding.worldRef);
    // On error the message is taken from the top of the stack and popped, so the Lua stack stays
    // balanced either way.
    if (lua_pcall(L, 2, 0, 0) == 0) return std::nullopt;
    base::Error err(sandbox::errorText(L, -1));
    lua_pop(L, 1);
    return err;
  }
  // Input attempts are not shown to the scenario function and are never refused.
  base::MaybeError OnInput(std::int64_t, const plugin::InputAttempt&) override {
    return std::nullopt;
  }

 private:
  lua_State* L;
  int fnRef;
  worldBinding& binding;
};

}  // namespace

// Members are destroyed in reverse order, so script, session and report go before output and the
// out and err strings they write into.
struct testRun {
  Flags flags;
  std::string out, err;
  Output output;
  std::unique_ptr<recordingReport> report;
  std::unique_ptr<runSession> session;
  worldBinding binding;
  std::unique_ptr<functionScript> script;
  bool closed = false;
  bool ticking = false;  // inside run:tick: its scenario function may not tick or close it
  // The handle's pointer to this run, kept from collection by the registry ref until the test
  // ends, when it is cleared.
  testRun** handle = nullptr;
  int handleRef = LUA_NOREF;

  // Closing twice does nothing; Finish runs once and the captured output is then flushed into out
  // and err.
  void close() {
    if (closed) return;
    closed = true;
    if (session) session->Finish();
    output.Flush();
  }
};

runRegistry::runRegistry(std::string dir) : dir(std::move(dir)) {}
runRegistry::~runRegistry() { closeAll(); }

// Runs that are already closed are skipped by close() itself.
void runRegistry::closeAll() {
  for (const std::unique_ptr<testRun>& r : runs) r->close();
}

// Order matters: runs are closed first, then every handle's pointer is cleared and its registry
// reference released so Lua may collect the handle, and only then are the runs destroyed.
void runRegistry::endTest(lua_State* L) {
  closeAll();
  for (const std::unique_ptr<testRun>& r : runs) {
    if (r->handle) *r->handle = nullptr;
    luaL_unref(L, LUA_REGISTRYINDEX, r->handleRef);
  }
  runs.clear();
}

namespace {

constexpr const char* runMeta = "larkbench.run";

// Upvalue 1 is the light userdata that InstallRunAPI gives the larkbench.run closure.
runRegistry& registryOf(lua_State* L) {
  return *static_cast<runRegistry*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// The run a method is called on: an error when it is not one, belongs to a test that has ended,
// or (for open) is closed.
testRun& self(lua_State* L, const char* method, bool open = false) {
  // luaL_checkudata raises when argument 1 is not a run handle.
  auto** p = static_cast<testRun**>(luaL_checkudata(L, 1, runMeta));
  if (!*p) luaL_error(L, "run:%s: this run belongs to a test that has ended", method);
  if (open && (*p)->closed) luaL_error(L, "run:%s: this run is closed", method);
  return **p;
}

// A path of the test file's, relative to its folder unless absolute.
std::string relative(const runRegistry& reg, const std::string& path) {
  // Example: with dir "tests", "p/x.lua" becomes "tests/p/x.lua"; an absolute or empty path, or
  // any path when dir is empty, is returned as it is.
  if (path.empty() || path[0] == '/') return path;
  return reg.dir.empty() ? path : reg.dir + "/" + path;
}

// The flags larkbench.run takes by name, besides its own keys: the scripted game's, the grants
// and --zone-at, --realtime and --quiet.
bool runFlag(const std::string& flag) {
  // These four are refused as flags even when the flag table has them: with, scenario and set have
  // their own branches in readOptions, and ticks falls through to its "no option" error.
  static const std::set<std::string> out = {"ticks", "with", "scenario", "set"};
  if (out.count(flag)) return false;
  for (const FlagDef& d : FlagTable()) {
    if (flag == d.name) return true;
  }
  return false;
}

// A table has no flag text; callers raise their own error for tables.
std::string valueText(const scenarioValue& v) {
  if (v.kind == scenarioValue::Kind::table) return "";
  return FlagText(v);
}

// Reads the options table at 1 into r's flags; the scenario function, when one is given, is
// left in *fnRef.
void readOptions(lua_State* L, const runRegistry& reg, testRun& r, int& fnRef) {
  // The rawset to nil removes scenario from the caller's own table; luaL_ref has already popped
  // the function off the stack.
  luaL_checktype(L, 1, LUA_TTABLE);
  // A scenario function cannot pass through the value reader: take it out first, raw.
  lua_pushliteral(L, "scenario");
  lua_rawget(L, 1);
  if (lua_isfunction(L, -1)) {
    fnRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "scenario");
    lua_pushnil(L);
    lua_rawset(L, 1);
  } else {
    lua_pop(L, 1);
  }
  scenarioValue opts;
  ReadWorldValue(L, 1, "larkbench.run", opts);
  Flags& f = r.flags;
  // Virtual time is on unless a virtual_time key turns it off.
  f.virtualTime = true;
  std::string plugin;
  for (const auto& [key, v] : opts.fields) {
    // Example: key "zone_at" becomes flag "zone-at" and is parsed as the single argument
    // "-zone-at=VALUE".
    std::string flag = key;
    for (char& ch : flag) ch = ch == '_' ? '-' : ch;
    std::string why;
    if (key == "plugin") {
      if (v.kind != scenarioValue::Kind::text) why = "plugin must be a path";
      plugin = v.text;
    } else if (key == "with") {
      // One name or a list of names is accepted; {"a.lua", "b.lua"} becomes "a.lua,b.lua".
      std::vector<scenarioValue> list = v.kind == scenarioValue::Kind::table
                                            ? v.items
                                            : std::vector<scenarioValue>{v};
      for (const scenarioValue& item : list) {
        if (item.kind != scenarioValue::Kind::text) why = "with takes file names";
        f.with += (f.with.empty() ? "" : ",") + item.text;
      }
    } else if (key == "scenario") {
      if (v.kind != scenarioValue::Kind::text) why = "scenario must be a file or a function";
      f.scenario = relative(reg, v.text);
    } else if (key == "set") {
      // set must hold only named fields; each becomes "id=value" in the order the fields come.
      if (v.kind != scenarioValue::Kind::table || !v.items.empty()) {
        why = "set takes a table of setting ids and values";
      }
      for (const auto& [id, value] : v.fields) {
        if (value.kind == scenarioValue::Kind::table) why = "a setting's value cannot be a table";
        f.set.push_back(id + "=" + valueText(value));
      }
    } else if (key == "virtual_time") {
      if (v.kind != scenarioValue::Kind::boolean) why = "virtual_time must be true or false";
      f.virtualTime = v.b;
    } else if (runFlag(flag) && key.find('-') == std::string::npos) {
      if (v.kind == scenarioValue::Kind::table || v.kind == scenarioValue::Kind::nil) {
        why = key + " takes a value";
      } else {
        // Each option is parsed on its own, so a bad value's complaint names only that flag.
        ParseResult parsed = ParseFlags({"-" + flag + "=" + valueText(v)}, f);
        if (parsed.outcome != ParseResult::Outcome::parsed) why = parsed.complaint;
      }
    } else {
      why = base::Sprintf("no option %q (the flags of the scripted game, with \"_\" for \"-\", "
                          "and plugin, with, scenario, set, virtual_time)",
                          key);
    }
    // The first bad key stops the call; options after it are not checked.
    if (!why.empty()) luaL_error(L, "larkbench.run: %s", why.c_str());
  }
  if (!opts.items.empty()) luaL_error(L, "larkbench.run: takes named options, not a list");
  if (plugin.empty()) luaL_error(L, "larkbench.run: plugin = \"path/to/x.lua\" is missing");
  // A terrain value with a '/' is resolved against the test file's folder; a bare name is left as
  // it is.
  if (f.terrain.size() > 0 && f.terrain.find('/') != std::string::npos) {
    f.terrain = relative(reg, f.terrain);
  }
  r.flags.quiet = f.quiet;
  // The plugin path is left on the stack for newRun to read at index -1.
  lua_pushstring(L, relative(reg, plugin).c_str());
}

// larkbench.run{...}
int newRun(lua_State* L) {
  // The limit is checked before anything is read or opened.
  runRegistry& reg = registryOf(L);
  if (reg.runs.size() >= maxRuns) {
    luaL_error(L, "larkbench.run: a test may have at most %d runs open", static_cast<int>(maxRuns));
  }
  auto owned = std::make_unique<testRun>();
  testRun& r = *owned;
  int fnRef = LUA_NOREF;
  readOptions(L, reg, r, fnRef);
  const std::string target = lua_tostring(L, -1);
  lua_pop(L, 1);
  if (std::optional<std::string> bad = FlagsConflict(r.flags)) {
    std::string why(base::TrimSpace(*bad));
    luaL_error(L, "larkbench.run: %s", why.c_str());
  }
  // The run's output goes into out and err, capped at maxOutputBytes per stream.
  r.output.CaptureInto(&r.out, &r.err, maxOutputBytes);
  r.report = std::make_unique<recordingReport>(r.output);
  auto [session, failed] =
      runSession::Open(r.flags, target, *r.report, r.output, base::RealClock());
  if (failed) {
    std::string why(base::TrimSpace(failed->why));
    luaL_error(L, "larkbench.run: %s", why.c_str());
  }
  r.session = std::move(session);
  r.binding.world = &r.session->Calls();
  r.binding.afterPass = true;  // a change made between ticks takes effect from the next one
  // binding.worldRef, which functionScript and run.world both fetch from the registry, is set up
  // from here.
  InstallWorld(L, r.binding);
  if (fnRef != LUA_NOREF) {
    r.script = std::make_unique<functionScript>(L, fnRef, r.binding);
    r.session->Script(r.script.get());
  }
  // The registry owns the run from here; the handle below holds only its address.
  reg.runs.push_back(std::move(owned));
  // The userdata holds just the pointer, so clearing it in endTest reaches every copy of the
  // handle.
  auto** p = static_cast<testRun**>(lua_newuserdata(L, sizeof(testRun*)));
  *p = &r;
  luaL_getmetatable(L, runMeta);
  lua_setmetatable(L, -2);
  r.handle = p;
  // A copy is referenced from the registry so the handle stays alive and reachable until endTest;
  // the original is returned.
  lua_pushvalue(L, -1);
  r.handleRef = luaL_ref(L, LUA_REGISTRYINDEX);
  return 1;
}

int runTick(lua_State* L) {
  testRun& r = self(L, "tick", true);
  // The count defaults to 1. The negated range test also rejects NaN, and the floor test rejects
  // 2.5; a count of 0 runs no tick.
  const double n = luaL_optnumber(L, 2, 1);
  if (!(n >= 0 && n <= maxTicksPerCall) || n != std::floor(n)) {
    luaL_error(L, "run:tick: the count must be a whole number from 0 to 1000000");
  }
  // Blocks a scenario function from ticking its own run while a tick is under way.
  if (r.ticking) luaL_error(L, "run:tick: called from inside this run's own tick");
  for (double i = 0; i < n; ++i) {
    // Checked before each tick so a long count still stops at the test's deadline.
    sandbox::checkDeadline(L);
    r.binding.calls = 0;
    r.ticking = true;
    std::optional<runStop> stop = r.session->Tick();
    r.ticking = false;
    r.binding.tick = r.session->Ticks();
    r.binding.afterPass = true;
    // A stop marks the run closed directly, ends the session with the stop rather than calling
    // Finish, flushes, then raises.
    if (stop) {
      r.closed = true;
      r.session->End(*stop);
      r.output.Flush();
      std::string why(base::TrimSpace(stop->why));
      // "--scenario: " is 12 characters: "--scenario: x" becomes "the scenario: x".
      if (why.starts_with("--scenario: ")) why = "the scenario: " + why.substr(12);
      luaL_error(L, "run:tick: %s", why.c_str());
    }
  }
  return 0;
}

// The plugin a method names by file at argument idx, or the target.
plugin::PluginPtr pluginArg(lua_State* L, testRun& r, const char* method, int idx = 2) {
  world& w = r.session->World();
  // No argument or nil means the target; otherwise the name must equal a loaded plugin's File
  // exactly.
  if (lua_isnoneornil(L, idx)) return w.sel.target;
  const std::string file = luaL_checkstring(L, idx);
  for (const plugin::PluginPtr& p : w.host->Plugins()) {
    if (p->File == file) return p;
  }
  luaL_error(L, "run:%s: no plugin file %s is loaded", method, file.c_str());
  return nullptr;
}

// Pushes a JSON value as Lua: objects as tables of their fields, arrays as lists.
void pushJSON(lua_State* L, const json& v) {
  // Checked on every level of nesting, since each level holds a table, a key and a value.
  luaL_checkstack(L, 4, "json");
  switch (v.type()) {
    case json::value_t::object:
      lua_createtable(L, 0, static_cast<int>(v.size()));
      for (const auto& [k, item] : v.items()) {
        // Lua tables cannot hold nil, so a null field is simply absent from the table.
        if (item.is_null()) continue;
        lua_pushlstring(L, k.data(), k.size());
        pushJSON(L, item);
        lua_rawset(L, -3);
      }
      return;
    case json::value_t::array: {
      // Array items go to 1-based keys; a null item leaves a hole.
      lua_createtable(L, static_cast<int>(v.size()), 0);
      int i = 0;
      for (const json& item : v) {
        pushJSON(L, item);
        lua_rawseti(L, -2, ++i);
      }
      return;
    }
    case json::value_t::string: {
      const std::string& s = v.get_ref<const std::string&>();
      lua_pushlstring(L, s.data(), s.size());
      return;
    }
    case json::value_t::boolean:
      lua_pushboolean(L, v.get<bool>());
      return;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      // Every number becomes a Lua double, so integers beyond 2^53 lose precision.
      lua_pushnumber(L, v.get<double>());
      return;
    default:
      lua_pushnil(L);
  }
}

void pushTexts(lua_State* L, const std::vector<std::string>& list) {
  lua_createtable(L, static_cast<int>(list.size()), 0);
  int i = 0;
  for (const std::string& s : list) {
    lua_pushlstring(L, s.data(), s.size());
    lua_rawseti(L, -2, ++i);
  }
}

int runOps(lua_State* L) {
  testRun& r = self(L, "ops");
  plugin::PluginPtr p = pluginArg(L, r, "ops");
  // Each draw op is turned into JSON text by opJSON, then parsed into a Lua table.
  const std::vector<draw::DrawOp> ops = p->Ops();
  lua_createtable(L, static_cast<int>(ops.size()), 0);
  int i = 0;
  for (const draw::DrawOp& op : ops) {
    pushJSON(L, json::parse(opJSON(op)));
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

int runAttempts(lua_State* L) {
  testRun& r = self(L, "attempts");
  // Returns at most maxKeptAttempts attempts, the earliest ones.
  lua_createtable(L, static_cast<int>(r.report->attempts.size()), 0);
  int i = 0;
  for (const plugin::InputAttempt& a : r.report->attempts) {
    PushAttempt(L, a);
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

int runTaps(lua_State* L) {
  // Like the other readers, this needs no open run, so it still works after close or after a tick
  // has stopped the run.
  pushTexts(L, self(L, "taps").session->World().sink.taps);
  return 1;
}
int runLogs(lua_State* L) {
  pushTexts(L, self(L, "logs").report->logs);
  return 1;
}
int runErrors(lua_State* L) {
  pushTexts(L, self(L, "errors").report->errors);
  return 1;
}

int runEvents(lua_State* L) {
  testRun& r = self(L, "events");
  lua_createtable(L, static_cast<int>(r.report->events.size()), 0);
  int i = 0;
  for (const std::string& ev : r.report->events) {
    pushJSON(L, json::parse(ev));
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

int runStatus(lua_State* L) {
  testRun& r = self(L, "status");
  plugin::PluginPtr p = pluginArg(L, r, "status");
  const std::string state = p->Status().State;
  lua_pushlstring(L, state.data(), state.size());
  return 1;
}

int runSetting(lua_State* L) {
  testRun& r = self(L, "setting");
  const std::string id = luaL_checkstring(L, 2);
  plugin::PluginPtr p = pluginArg(L, r, "setting", 3);
  const plugin::Value v = p->SettingValue(id);
  // Numbers and integers both come back as Lua numbers, a value with no type as nil, and any other
  // type as its String() text.
  if (v.Type == plugin::TypeNumber || v.Type == plugin::TypeInt) {
    lua_pushnumber(L, v.Num);
  } else if (v.Type == plugin::TypeBool) {
    lua_pushboolean(L, v.Bool);
  } else if (v.Type.empty()) {
    lua_pushnil(L);
  } else {
    const std::string text = v.String();
    lua_pushlstring(L, text.data(), text.size());
  }
  return 1;
}

int runOutput(lua_State* L) {
  testRun& r = self(L, "output");
  // Flushed first so text still buffered reaches out; only standard output is returned.
  r.output.Flush();
  lua_pushlstring(L, r.out.data(), r.out.size());
  return 1;
}

int runClose(lua_State* L) {
  // Not routed through self: closing a run whose test has ended, or closing it twice, does
  // nothing.
  auto** p = static_cast<testRun**>(luaL_checkudata(L, 1, runMeta));
  if (*p && (*p)->ticking) luaL_error(L, "run:close: called from inside this run's own tick");
  if (*p) (*p)->close();
  return 0;
}

// run.world, and the methods.
int runIndex(lua_State* L) {
  auto** p = static_cast<testRun**>(luaL_checkudata(L, 1, runMeta));
  // "world" is answered per run from its binding and raises once the run is closed; any other key
  // is looked up raw in the methods table held as upvalue 1.
  if (lua_type(L, 2) == LUA_TSTRING && std::string_view(lua_tostring(L, 2)) == "world") {
    if (!*p) luaL_error(L, "run.world: this run belongs to a test that has ended");
    if ((*p)->closed) luaL_error(L, "run.world: this run is closed");
    lua_rawgeti(L, LUA_REGISTRYINDEX, (*p)->binding.worldRef);
    return 1;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  return 1;
}

template <lua_CFunction F>
int guarded(lua_State* L) {
  return sandbox::guardedCall(L, [](lua_State* S, void*) { return F(S); }, nullptr);
}

}  // namespace

void InstallRunAPI(lua_State* L, runRegistry& runs) {
  // The handle's metatable: __index resolves the methods, and __metatable makes getmetatable
  // return a string and setmetatable fail on a handle.
  luaL_newmetatable(L, runMeta);
  lua_newtable(L);  // the methods
  const luaL_Reg methods[] = {
      {"tick", guarded<runTick>},         {"ops", guarded<runOps>},
      {"attempts", guarded<runAttempts>}, {"taps", guarded<runTaps>},
      {"logs", guarded<runLogs>},         {"errors", guarded<runErrors>},
      {"events", guarded<runEvents>},     {"status", guarded<runStatus>},
      {"setting", guarded<runSetting>},   {"output", guarded<runOutput>},
      {"close", guarded<runClose>},
  };
  for (const luaL_Reg& m : methods) {
    lua_pushcfunction(L, m.func);
    lua_setfield(L, -2, m.name);
  }
  // The closure takes the methods table as its upvalue, leaving only the metatable on the stack.
  lua_pushcclosure(L, guarded<runIndex>, 1);
  lua_setfield(L, -2, "__index");
  lua_pushliteral(L, "larkbench run");
  lua_setfield(L, -2, "__metatable");
  // The metatable stays reachable through the registry under runMeta.
  lua_pop(L, 1);
  lua_newtable(L);
  // Only the registry's address is stored, so runs must outlive every call to larkbench.run.
  lua_pushlightuserdata(L, &runs);
  lua_pushcclosure(L, guarded<newRun>, 1);
  lua_setfield(L, -2, "run");
  lua_setfield(L, LUA_GLOBALSINDEX, "larkbench");
}

}  // namespace larkbench::testing
