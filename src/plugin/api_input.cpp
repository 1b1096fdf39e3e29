#include "base/unicode.h"
#include "plugin/api_input.h"

#include <string_view>
#include <vector>

#include "base/format.h"
#include "base/text.h"
#include "inject/keys.h"
#include "plugin/api.h"
#include "plugin/host_api.h"
#include "plugin/plugin.h"
#include "plugin/lua_read.h"
#include "sandbox/sandbox.h"

namespace skylark::plugin {

int pushRefusal(lua_State* L, const std::string& reason) {
  lua_pushboolean(L, 0);
  lua_pushlstring(L, reason.data(), reason.size());
  return 2;
}

InputAttempt attemptOf(const Plugin& p, const char* call) {
  InputAttempt a;
  a.Plugin = p.File;
  a.Call = call;
  return a;
}

int refusedAttempt(lua_State* L, hostApi& h, InputAttempt& a, const std::string& outcome,
                   const std::string& code, const std::string& why) {
  a.Outcome = outcome;
  a.Code = code;
  a.Why = why;
  h.noteAttempt(a);
  return pushRefusal(L, why);
}

namespace {

void pushList(lua_State* L, const std::vector<std::string>& items) {
  lua_createtable(L, static_cast<int>(items.size()), 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    lua_pushlstring(L, items[i].data(), items[i].size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

// A key or button name to ask the key state about, exactly as written. A name longer than any
// the host knows is answered "no" without asking.
template <bool (KeyState::*ask)(const std::string&)>
int keyStateQuery(lua_State* L, Plugin& p) {
  std::size_t len = 0;
  const char* s = luaL_checklstring(L, 1, &len);
  KeyState* ks = p.host().getKeyState();
  lua_pushboolean(L, ks && len <= maxKeyNameBytes && (ks->*ask)(std::string(s, len)));
  return 1;
}

int mouse(lua_State* L, Plugin& p) {
  KeyState* ks = p.host().getKeyState();
  KeyState::Pointer ptr = ks ? ks->Mouse() : KeyState::Pointer{};
  lua_pushnumber(L, ptr.x);
  lua_pushnumber(L, ptr.y);
  lua_pushboolean(L, ptr.ok);
  return 3;
}

int idleMs(lua_State* L, Plugin& p) {
  KeyState* ks = p.host().getKeyState();
  lua_pushnumber(L, ks ? static_cast<double>(ks->IdleMs()) : noKeyStateIdleMs);
  return 1;
}

int allowed(lua_State* L, Plugin& p) {
  lua_pushboolean(L, p.host().AllowKeys() && p.Status().AllowKeys);
  return 1;
}

int declared(lua_State* L, Plugin& p) {
  pushList(L, p.Manifest().DeclaredKeys);
  return 1;
}

int known(lua_State* L, Plugin&) {
  pushList(L, inject::KnownKeys());
  return 1;
}

int tap(lua_State* L, Plugin& p) {
  const std::string key = base::LowerText(reqTextAtCodePoint(L, 1, maxKeyNameBytes));
  hostApi& h = p.host();
  InputAttempt a = attemptOf(p, "keys.tap");
  a.Key = key;
  const tapResult r = h.mayTap(p, key);
  if (r.act == tapRefuse) {
    h.rateLog("tap:" + p.ID + ":" + r.code, "plugins: %s keys.tap(%q) REFUSED — %s",
              {p.File, key, r.reason});
    return refusedAttempt(L, h, a, attemptRefused, r.code, r.reason);
  }
  if (r.act == tapDuplicate) {
    a.Outcome = attemptDuplicate;
    h.noteAttempt(a);
    lua_pushboolean(L, 1);
    return 1;
  }
  InputSink* sink = h.inputSink();
  if (!sink) {
    return refusedAttempt(L, h, a, attemptRefused, "nodevice",
                          "this build has no virtual keyboard, so no keys can be sent");
  }
  if (base::MaybeError err = sink->Tap(key)) {
    h.rateLog("tapfail:" + p.ID + ":" + key, "plugins: %s keys.tap(%q) FAILED — %v",
              {p.File, key, *err});
    return refusedAttempt(L, h, a, attemptFailed, "sink", err->msg);
  }
  h.rateLog("tapok:" + p.ID + ":" + key, "plugins: %s pressed %q", {p.File, key});
  a.Outcome = attemptSent;
  h.noteAttempt(a);
  lua_pushboolean(L, 1);
  return 1;
}

const ApiReg inputFns[] = {
    {"down", keyStateQuery<&KeyState::Down>},
    {"pressed", keyStateQuery<&KeyState::TakePressed>},
    {"mouse", mouse},
    {"button", keyStateQuery<&KeyState::Button>},
    {"idle_ms", idleMs},
};

const ApiReg keysFns[] = {
    {"allowed", allowed},
    {"declared", declared},
    {"known", known},
    {"tap", tap},
};

}  // namespace

void installInput(lua_State* L, Plugin& p) {
  Register(L, p, "input", inputFns);
  Register(L, p, "keys", keysFns);
}

}  // namespace skylark::plugin
