// Test pieces for the input tables and the override engine: a sink that records every call as a
// line and fails the operations a test names, a scripted keyboard, and a fixture that loads
// plugins over a fake game clock and runs Lua in a plugin's state.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/format.h"
#include "plugin/host.h"
#include "plugin/host_fixture_test.h"

namespace skylark::plugin::testing {

// Records each call as one line ("tap f1", "hold __override w", "move 10,20", ...). An operation
// named in fail returns that error instead; onCall runs after each recorded call.
class callSink : public InputSink {
 public:
  base::MaybeError Tap(const std::string& key) override { return note("tap", "tap " + key); }
  base::MaybeError Hold(const std::string& owner, const std::string& key) override {
    return note("hold", "hold " + owner + " " + key);
  }
  base::MaybeError HoldButton(const std::string& owner, const std::string& button) override {
    return note("holdButton", "holdButton " + owner + " " + button);
  }
  base::MaybeError MoveTo(int x, int y) override {
    return note("move", base::Sprintf("move %d,%d", x, y));
  }
  base::MaybeError Click(int x, int y, const std::string& button) override {
    return note("click", base::Sprintf("click %s %d,%d", button, x, y));
  }
  base::MaybeError CounterRelease(const std::string& key) override {
    return note("counter", "counter " + key);
  }
  std::pair<std::vector<std::string>, std::vector<std::string>> ReleaseOwner(
      const std::string& owner) override {
    note("releaseOwner", "releaseOwner " + owner);
    return {};
  }
  void ReleaseAll() override { note("releaseAll", "releaseAll"); }
  base::MaybeError ReleaseKey(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  base::MaybeError ReleaseButton(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::pair<std::vector<std::string>, std::vector<std::string>> HeldBy(
      const std::string&) override {
    return {};
  }
  SyntheticLedger* Ledger() override { return nullptr; }
  void Close() override {}

  std::vector<std::string> calls;
  std::map<std::string, std::string> fail;  // operation -> error text
  std::function<void(const std::string& call)> onCall;

 private:
  base::MaybeError note(const std::string& op, const std::string& call) {
    calls.push_back(call);
    if (onCall) onCall(call);
    auto it = fail.find(op);
    if (it != fail.end()) return base::Error(it->second);
    return std::nullopt;
  }
};

// A keyboard whose held keys, presses and buttons a test sets.
class scriptedKeys : public KeyState {
 public:
  bool Button(const std::string& name) override { return buttons.count(name) > 0; }
  bool Down(const std::string& name) override { return down.count(name) > 0; }
  std::int64_t IdleMs() override { return 1234; }
  Pointer Mouse() override { return {7, 8, true}; }
  bool TakePressed(const std::string& name) override { return pressed.erase(name) > 0; }

  std::set<std::string> down, pressed, buttons;
};

class InputFixture : public HostFixture {
 protected:
  // Options with the fake clock for both clocks, the sink, the keyboard and a focus switch.
  Options options() {
    Options o;
    o.GameClock = &clock;
    o.DeadlineClock = &clock;
    o.Input = &sink;
    o.KeyState = &keys;
    o.Focused = [this] { return focused; };
    return o;
  }

  // Loads dir with o, enables every plugin and forgets the lines logged so far.
  Host& start(Options o) {
    load(std::move(o));
    enableAll();
    return *host;
  }
  Host& start() { return start(options()); }

  // Grants every switch and permission to every plugin and forgets the lines.
  void grantAll() {
    host->SetAllowKeys(true);
    host->SetAllowMouse(true);
    host->SetAllowOverride(true);
    for (const PluginPtr& p : host->Plugins()) {
      host->SetPluginAllowKeys(*p, true);
      host->SetPluginAllowMouse(*p, true);
      host->SetPluginAllowOverride(*p, true);
    }
    lines.clear();
  }

  // Runs code in the state of the plugin of file and returns its results joined by blanks
  // (nil, true/false, numbers and strings in their text forms), or "error: " and the message.
  std::string run(const std::string& file, const std::string& code) {
    PluginPtr p = plugin(file);
    lua_State* L = p->L;
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 ||
        lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
      std::string msg = lua_tostring(L, -1);
      lua_settop(L, top);
      return "error: " + msg;
    }
    std::string out;
    for (int i = top + 1; i <= lua_gettop(L); ++i) {
      if (i > top + 1) out += ' ';
      switch (lua_type(L, i)) {
        case LUA_TNIL: out += "nil"; break;
        case LUA_TBOOLEAN: out += lua_toboolean(L, i) ? "true" : "false"; break;
        case LUA_TNUMBER:
        case LUA_TSTRING:
          lua_pushvalue(L, i);
          out += lua_tostring(L, -1);
          lua_pop(L, 1);
          break;
        default: out += lua_typename(L, lua_type(L, i));
      }
    }
    lua_settop(L, top);
    return out;
  }

  base::FakeClock clock;
  callSink sink;
  scriptedKeys keys;
  bool focused = true;
};

}  // namespace skylark::plugin::testing
