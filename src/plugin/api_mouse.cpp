#include "base/unicode.h"
#include "plugin/api_mouse.h"

#include <cmath>

#include "base/format.h"
#include "base/saturate.h"
#include "inject/keys.h"
#include "plugin/api.h"
#include "plugin/api_input.h"
#include "plugin/lua_read.h"
#include "plugin/host_api.h"
#include "plugin/plugin.h"

namespace skylark::plugin {

int reqCoord(lua_State* L, int pos) {
  const double v = luaL_checknumber(L, pos);
  if (!std::isfinite(v)) luaL_argerror(L, pos, "finite number expected");
  return base::Saturate<int>(v);
}

namespace {

// The refusal shared by move and click: logged per plugin and code, returned to the plugin.
int refuse(lua_State* L, Plugin& p, InputAttempt& a, const std::string& what,
           const checkResult& r) {
  p.host().rateLog("mouse:" + p.ID + ":" + r.code, "plugins: %s %s REFUSED — %s",
                   {p.File, what, r.reason});
  return refusedAttempt(L, p.host(), a, attemptRefused, r.code, r.reason);
}

int allowed(lua_State* L, Plugin& p) {
  lua_pushboolean(L, p.host().mayMouse(p).ok);
  return 1;
}

int move(lua_State* L, Plugin& p) {
  const int x = reqCoord(L, 1), y = reqCoord(L, 2);
  hostApi& h = p.host();
  InputAttempt a = attemptOf(p, "mouse.move");
  a.X = x;
  a.Y = y;
  const std::string what = base::Sprintf("mouse.move(%d, %d)", x, y);
  const checkResult r = h.mayMouse(p);
  if (!r.ok) return refuse(L, p, a, what, r);
  InputSink* sink = h.inputSink();
  if (!sink) return refuse(L, p, a, what, h.mayMouse(p));  // the device went away meanwhile
  if (base::MaybeError err = sink->MoveTo(x, y)) {
    h.rateLog("movefail:" + p.ID, "plugins: %s mouse.move FAILED — %v", {p.File, *err});
    return refusedAttempt(L, h, a, attemptFailed, "sink", err->msg);
  }
  if (h.firstMove(p.ID)) {
    h.logf("plugins: %s moved the mouse for the first time (it may keep doing so)", {p.File});
  }
  a.Outcome = attemptSent;
  h.noteAttempt(a);
  lua_pushboolean(L, 1);
  return 1;
}

int click(lua_State* L, Plugin& p) {
  const int x = reqCoord(L, 1), y = reqCoord(L, 2);
  const std::string button =
      lua_isnoneornil(L, 3) ? std::string("left") : base::LowerText(reqTextAtCodePoint(L, 3, maxKeyNameBytes));
  hostApi& h = p.host();
  InputAttempt a = attemptOf(p, "mouse.click");
  a.Key = button;
  a.X = x;
  a.Y = y;
  if (!inject::ButtonCode(button).second) {
    return refusedAttempt(
        L, h, a, attemptRefused, "button",
        base::Sprintf("%q is not a button skylark can send; use left, right or middle", button));
  }
  const std::string what = base::Sprintf("mouse.click(%d, %d, %s)", x, y, button);
  const checkResult r = h.mayMouse(p);
  if (!r.ok) return refuse(L, p, a, what, r);
  InputSink* sink = h.inputSink();
  if (!sink) return refuse(L, p, a, what, h.mayMouse(p));  // the device went away meanwhile
  if (base::MaybeError err = sink->Click(x, y, button)) {
    h.rateLog("clickfail:" + p.ID + ":" + button, "plugins: %s mouse.click(%s) FAILED — %v",
              {p.File, button, *err});
    return refusedAttempt(L, h, a, attemptFailed, "sink", err->msg);
  }
  h.rateLog("clickok:" + p.ID + ":" + button, "plugins: %s clicked %s", {p.File, button});
  a.Outcome = attemptSent;
  h.noteAttempt(a);
  lua_pushboolean(L, 1);
  return 1;
}

const ApiReg mouseFns[] = {
    {"allowed", allowed},
    {"move", move},
    {"click", click},
};

}  // namespace

void installMouse(lua_State* L, Plugin& p) { Register(L, p, "mouse", mouseFns); }

}  // namespace skylark::plugin
