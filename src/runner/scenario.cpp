#include "runner/scenario.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <map>

#include "base/file.h"
#include "base/format.h"
#include "base/quote.h"
#include "plugin/limits.h"
#include "sandbox/sandbox.h"

namespace larkbench {

namespace {

using namespace std::chrono_literals;

// Each call of the scenario (its top level and every hook) runs under a plugin hook's budget.
constexpr auto callBudget = 50ms;
// What one world call reads at most: arguments, entries of a table, bytes of a text. Past them
// the call is refused, so no argument costs the host more than a bounded copy.
constexpr int maxArgs = 16;
constexpr int maxEntries = 1024;
constexpr std::size_t maxTextBytes = std::size_t(64) << 10;
// A table inside an argument may hold tables (a list of records), but no deeper.
constexpr int maxDepth = 2;
// World calls one call of the scenario may make: each prints a line and may grow the world, so
// a loop of them is bounded like a plugin's drawing.
constexpr int maxWorldCalls = 10000;

// The functions of the world table, by sub-table ("" is the world itself), as their lines
// name them.
constexpr struct {
  const char* table;
  const char* name;
} worldFunctions[] = {
    {"", "set"},          {"", "zone"},          {"", "press"},          {"", "hold"},
    {"", "release"},      {"player", "hit"},     {"player", "heal"},     {"player", "max"},
    {"monsters", "add"},  {"monsters", "fixture"}, {"buffs", "set"},     {"flasks", "set"},
    {"host", "grant"},    {"host", "disable"},   {"host", "enable"},     {"host", "apply"},
    {"host", "reload"},   {"host", "sink"},
};
constexpr const char* handleMethods[] = {"move", "hit", "kill", "vanish", "stale", "cast"};

worldBinding& bindingOf(lua_State* L) {
  return *static_cast<worldBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// How a call names itself in its errors: "world.set", "monster 4:kill".
std::string callName(const worldCall& c) {
  if (c.name.starts_with("monster:") && !c.args.empty()) {
    return base::Sprintf("monster %v:%s", c.args[0].n, c.name.substr(8));
  }
  return "world." + c.name;
}

// Reads the value at idx (an absolute index) into out. depth counts the tables around it.
void readValue(lua_State* L, int idx, int depth, const std::string& who, scenarioValue& out) {
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
      out.kind = scenarioValue::Kind::nil;
      return;
    case LUA_TBOOLEAN:
      out.kind = scenarioValue::Kind::boolean;
      out.b = lua_toboolean(L, idx) != 0;
      return;
    case LUA_TNUMBER:
      out.kind = scenarioValue::Kind::number;
      out.n = lua_tonumber(L, idx);
      return;
    case LUA_TSTRING: {
      std::size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      if (len > maxTextBytes) {
        luaL_error(L, "%s: a text of %d bytes is longer than the %d a call takes", who.c_str(),
                   static_cast<int>(std::min<std::size_t>(len, INT32_MAX)),
                   static_cast<int>(maxTextBytes));
      }
      out.kind = scenarioValue::Kind::text;
      out.text.assign(s, len);
      return;
    }
    case LUA_TTABLE:
      break;
    default:
      luaL_error(L, "%s: a %s cannot be handed to the world", who.c_str(),
                 luaL_typename(L, idx));
  }
  if (depth >= maxDepth) luaL_error(L, "%s: tables nest too deep for the world", who.c_str());
  out.kind = scenarioValue::Kind::table;
  luaL_checkstack(L, 4, "world call");
  std::map<long long, scenarioValue> items;
  std::map<std::string, scenarioValue> fields;
  int entries = 0;
  lua_pushnil(L);
  while (lua_next(L, idx) != 0) {  // raw: no metamethod runs
    if (++entries > maxEntries) {
      luaL_error(L, "%s: a table of more than %d entries", who.c_str(), maxEntries);
    }
    const int value = lua_gettop(L);
    scenarioValue v;
    readValue(L, value, depth + 1, who, v);
    if (lua_type(L, value - 1) == LUA_TSTRING) {
      std::size_t len = 0;
      const char* k = lua_tolstring(L, value - 1, &len);
      fields[std::string(k, len)] = std::move(v);
    } else if (lua_type(L, value - 1) == LUA_TNUMBER &&
               lua_tonumber(L, value - 1) == static_cast<double>(static_cast<long long>(
                                                   std::clamp(lua_tonumber(L, value - 1), -1e18, 1e18))) &&
               lua_tonumber(L, value - 1) >= 1) {
      items[static_cast<long long>(lua_tonumber(L, value - 1))] = std::move(v);
    } else {
      luaL_error(L, "%s: a table's keys must be names, or the numbers of a list", who.c_str());
    }
    lua_pop(L, 1);
  }
  long long expect = 1;
  for (auto& [k, v] : items) {
    if (k != expect++) luaL_error(L, "%s: a list must run from 1 without gaps", who.c_str());
    out.items.push_back(std::move(v));
  }
  for (auto& [k, v] : fields) out.fields.push_back({k, std::move(v)});
}

// The ID of the monster handle at idx, or an error that says how a handle is called.
double handleID(lua_State* L, int idx, const worldBinding& s, const std::string& verb) {
  bool ok = lua_istable(L, idx) && lua_getmetatable(L, idx);
  if (ok) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.handleMeta);
    ok = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
  }
  if (ok) {
    lua_pushliteral(L, "id");
    lua_rawget(L, idx);
    ok = lua_type(L, -1) == LUA_TNUMBER;
  }
  if (!ok) {
    luaL_error(L, "monster handle expected: call it as handle:%s(...)", verb.c_str());
  }
  double id = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return id;
}

// Pushes a new handle on the row with that ID.
void pushHandle(lua_State* L, const worldBinding& s, std::int64_t id) {
  lua_createtable(L, 0, 1);
  lua_pushnumber(L, static_cast<double>(id));
  lua_setfield(L, -2, "id");
  lua_rawgeti(L, LUA_REGISTRYINDEX, s.handleMeta);
  lua_setmetatable(L, -2);
}

// Every function of the world and of its handles: upvalue 1 the scenario, upvalue 2 the call's
// name.
int worldFunction(lua_State* L) {
  worldBinding& s = bindingOf(L);
  worldCall c;
  c.name = lua_tostring(L, lua_upvalueindex(2));
  int first = 1;
  if (c.name.starts_with("monster:")) {
    scenarioValue id;
    id.kind = scenarioValue::Kind::number;
    id.n = handleID(L, 1, s, c.name.substr(8));
    c.args.push_back(id);
    first = 2;
  }
  const std::string who = callName(c);
  if (++s.calls > maxWorldCalls) {
    luaL_error(L, "%s: more than %d world calls in one call of the scenario", who.c_str(),
               maxWorldCalls);
  }
  const int top = lua_gettop(L);
  if (top - first + 1 > maxArgs) {
    luaL_error(L, "%s: more than %d arguments", who.c_str(), maxArgs);
  }
  for (int i = first; i <= top; ++i) {
    c.args.emplace_back();
    readValue(L, i, 0, who, c.args.back());
  }
  // A list's trailing nils read as no arguments at all.
  while (c.args.size() > static_cast<std::size_t>(first - 1) &&
         c.args.back().kind == scenarioValue::Kind::nil) {
    c.args.pop_back();
  }
  c.tick = s.tick;
  c.afterPass = s.afterPass;
  luaL_where(L, 1);
  c.where = lua_tostring(L, -1);
  lua_pop(L, 1);
  std::int64_t id = 0;
  if (!s.world) luaL_error(L, "%s: the world is handed to on_tick and on_input only", who.c_str());
  if (base::MaybeError err = s.world->Call(c, id)) {
    const std::string msg = who + ": " + err->msg;
    return luaL_error(L, "%s", msg.c_str());
  }
  if (c.name == "monsters.add" || c.name == "monsters.fixture") {
    pushHandle(L, s, id);
    return 1;
  }
  return 0;
}

int guardedWorldFunction(lua_State* L) {
  return sandbox::guardedCall(L, [](lua_State* S, void*) { return worldFunction(S); }, nullptr);
}

void pushFunction(lua_State* L, worldBinding& s, const std::string& name) {
  lua_pushlightuserdata(L, &s);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushcclosure(L, guardedWorldFunction, 2);
}

}  // namespace

void InstallWorld(lua_State* L, worldBinding& s) {
  lua_newtable(L);  // the world
  for (const auto& fn : worldFunctions) {
    const std::string table = fn.table;
    if (table.empty()) {
      pushFunction(L, s, fn.name);
      lua_setfield(L, -2, fn.name);
      continue;
    }
    lua_getfield(L, -1, fn.table);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushvalue(L, -1);
      lua_setfield(L, -3, fn.table);
    }
    pushFunction(L, s, table + "." + fn.name);
    lua_setfield(L, -2, fn.name);
    lua_pop(L, 1);
  }
  s.worldRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_newtable(L);  // the handles' metatable
  lua_newtable(L);  // their methods
  for (const char* verb : handleMethods) {
    pushFunction(L, s, std::string("monster:") + verb);
    lua_setfield(L, -2, verb);
  }
  lua_setfield(L, -2, "__index");
  lua_pushliteral(L, "monster handle");
  lua_setfield(L, -2, "__metatable");
  s.handleMeta = luaL_ref(L, LUA_REGISTRYINDEX);
}

void ReadWorldValue(lua_State* L, int idx, const std::string& who, scenarioValue& out) {
  readValue(L, idx, 0, who, out);
}

namespace {

void setList(lua_State* L, const char* key, const std::vector<std::string>& list) {
  lua_createtable(L, static_cast<int>(std::min<std::size_t>(list.size(), INT32_MAX)), 0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    lua_pushlstring(L, list[i].data(), list[i].size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  lua_setfield(L, -2, key);
}

void setText(lua_State* L, const char* key, const std::string& v) {
  lua_pushlstring(L, v.data(), v.size());
  lua_setfield(L, -2, key);
}

}  // namespace

void PushAttempt(lua_State* L, const plugin::InputAttempt& a) {
  lua_createtable(L, 0, 10);
  setText(L, "call", a.Call);
  setText(L, "plugin", a.Plugin);
  setText(L, "outcome", a.Outcome);
  lua_pushboolean(L, a.Outcome == plugin::attemptSent || a.Outcome == plugin::attemptDuplicate ||
                         a.Outcome == plugin::attemptStarted);
  lua_setfield(L, -2, "ok");
  setText(L, "code", a.Code);
  setText(L, "reason", a.Why);
  const bool tap = a.Call == "keys.tap", click = a.Call == "mouse.click";
  const bool move = a.Call == "mouse.move", begin = a.Call == "override.begin";
  if (tap) setText(L, "key", a.Key);
  if (click) setText(L, "button", a.Key);
  if (move || click || (begin && a.Steer)) {
    lua_pushnumber(L, a.X);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, a.Y);
    lua_setfield(L, -2, "y");
  }
  if (begin) {
    lua_pushnumber(L, static_cast<double>(a.Ms));
    lua_setfield(L, -2, "ms");
    setList(L, "hold", a.Hold);
    setList(L, "suppress", a.Suppress);
    lua_pushboolean(L, a.Steer);
    lua_setfield(L, -2, "steer");
  }
}

// What the trampoline is handed: which hook, with what.
struct Scenario::hookCall {
  Scenario* s;
  const char* hook;
  std::int64_t t;
  const plugin::InputAttempt* attempt;
};

namespace {

// Calls one hook of the scenario inside the protection: the look-up and the pushes too, so a
// memory error there is the scenario's error. A hook the scenario does not define is no call.
int trampolineFunction(lua_State* L) {
  auto* h = static_cast<Scenario::hookCall*>(lua_touserdata(L, 1));
  lua_pushstring(L, h->hook);
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_isfunction(L, -1)) return 0;
  if (h->attempt) {
    PushAttempt(L, *h->attempt);
  } else {
    lua_pushnumber(L, static_cast<double>(h->t));
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, h->s->binding.worldRef);
  lua_call(L, 2, 0);
  return 0;
}

int guardedTrampoline(lua_State* L) {
  return sandbox::guardedCall(L, [](lua_State* S, void*) { return trampolineFunction(S); },
                              nullptr);
}

}  // namespace

std::vector<std::string> WorldFunctionNames() {
  std::vector<std::string> out;
  for (const auto& fn : worldFunctions) {
    out.push_back(std::string(fn.table) + (*fn.table ? "." : "") + fn.name);
  }
  for (const char* verb : handleMethods) out.push_back(std::string("monster:") + verb);
  return out;
}

const scenarioValue* scenarioValue::field(std::string_view name) const {
  for (const auto& [k, v] : fields) {
    if (k == name) return &v;
  }
  return nullptr;
}

namespace {

scenarioValue named(const std::string& text) {
  scenarioValue v;
  v.kind = scenarioValue::Kind::text;
  v.text = text;
  return v;
}

std::string textOf(const scenarioValue& v, bool braces) {
  using K = scenarioValue::Kind;
  switch (v.kind) {
    case K::nil:
      return "nil";
    case K::boolean:
      return v.b ? "true" : "false";
    case K::number:
      return base::Sprintf("%v", v.n);
    case K::text:
      for (unsigned char c : v.text) {
        if (c < 0x20 || c == 0x7f) return base::Quote(v.text);
      }
      return v.text;
    case K::table:
      break;
  }
  std::string out;
  for (const scenarioValue& item : v.items) {
    out += (out.empty() ? "" : " ") + textOf(item, true);
  }
  for (const auto& [k, field] : v.fields) {
    out += (out.empty() ? "" : " ") + textOf(named(k), false) + "=" +
           textOf(field, true);
  }
  return braces ? "{" + out + "}" : out;
}

}  // namespace

std::string lineOf(const worldCall& c, std::int64_t id) {
  std::string line;
  std::size_t from = 0;
  if (c.name.starts_with("monster:") && !c.args.empty()) {
    line = "monster " + textOf(c.args[0], false) + ":" + c.name.substr(8);
    from = 1;
  } else {
    line = c.name;
    if (c.name == "monsters.add") line += base::Sprintf(" %d", id);
  }
  for (std::size_t i = from; i < c.args.size(); ++i) {
    std::string text = textOf(c.args[i], false);
    if (!text.empty()) line += " " + text;
  }
  return line;
}

std::pair<std::unique_ptr<Scenario>, base::MaybeError> Scenario::Load(const std::string& path,
                                                                      base::Clock& clock) {
  std::unique_ptr<Scenario> s(new Scenario());
  s->path = path;
  std::string text;
  base::RegularFile file;
  if (base::MaybeError err = file.Open(path, path)) return {nullptr, err};
  if (base::MaybeError err = file.ReadAll(text, plugin::maxPluginFileBytes, "a scenario file")) {
    return {nullptr, err};
  }
  if (!text.empty() && text[0] == '\x1b') {
    return {nullptr, base::MakeError("%s is precompiled bytecode; a scenario is Lua source text",
                                     path)};
  }
  s->L = sandbox::newLState(clock);
  if (!s->L) return {nullptr, base::Error("could not create a Lua state for the scenario")};
  Scenario* raw = s.get();
  if (base::MaybeError err = sandbox::hostCall(s->L, [raw](lua_State* L) {
        InstallWorld(L, raw->binding);
        // A scenario writes nothing of its own: its world calls print their lines, and a line
        // printed past the run's output would break --json and --expect.
        sandbox::pushRefusal(L, "print is not available to a scenario: each world call prints "
                                "its own line, and error(\"...\") ends the run with a message");
        lua_setfield(L, LUA_GLOBALSINDEX, "print");
        lua_pushcfunction(L, guardedTrampoline);
        raw->trampoline = luaL_ref(L, LUA_REGISTRYINDEX);
      })) {
    return {nullptr, err};
  }
  if (base::MaybeError err = sandbox::compile(s->L, text, "@" + path)) return {nullptr, err};
  text = std::string();
  sandbox::callResult r = sandbox::protectedCall(s->L, 0, callBudget);
  if (r.timedOut) {
    return {nullptr, base::MakeError("%s: its top level ran past the %v a scenario call has: %s",
                                     path, std::chrono::duration_cast<base::Duration>(callBudget),
                                     r.message)};
  }
  if (r.status != 0) {
    return {nullptr, base::Error(r.message.starts_with(path + ":") ? r.message
                                                                    : path + ": " + r.message)};
  }
  return {std::move(s), std::nullopt};
}

Scenario::~Scenario() {
  if (L) sandbox::closeLState(L);
}

base::MaybeError Scenario::call(const char* hook, std::int64_t t, const plugin::InputAttempt* a) {
  binding.tick = t;
  binding.afterPass = a != nullptr;
  binding.calls = 0;
  hookCall h{this, hook, t, a};
  // Two pushes onto the stack's free minimum allocate nothing.
  lua_rawgeti(L, LUA_REGISTRYINDEX, trampoline);
  lua_pushlightuserdata(L, &h);
  sandbox::callResult r = sandbox::protectedCall(L, 1, callBudget);
  if (r.status == 0) return std::nullopt;
  if (r.timedOut) {
    // A time-out stops the scenario wherever it was, so it names the call instead of a line.
    return base::MakeError("%s: %s(%d) ran past the %v a scenario call has: %s", path, hook, t,
                           std::chrono::duration_cast<base::Duration>(callBudget), r.message);
  }
  return base::Error(r.message.starts_with(path + ":") ? r.message : path + ": " + r.message);
}

base::MaybeError Scenario::OnTick(std::int64_t t) { return call("on_tick", t, nullptr); }

base::MaybeError Scenario::OnInput(std::int64_t t, const plugin::InputAttempt& a) {
  return call("on_input", t, &a);
}

}  // namespace larkbench
