#include "base/unicode.h"
#include "plugin/api_override.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/saturate.h"
#include "plugin/api.h"
#include "plugin/api_input.h"
#include "plugin/host_api.h"
#include "plugin/override.h"
#include "plugin/plugin.h"
#include "plugin/limits.h"
#include "plugin/lua_read.h"

namespace skylark::plugin {

std::vector<std::string> stringList(lua_State* L, int idx) {
  std::vector<std::string> out;
  if (!lua_istable(L, idx)) return out;
  const int top = lua_gettop(L);
  idx = idx < 0 ? top + idx + 1 : idx;
  int read = 0;
  lua_pushnil(L);
  while (out.size() < maxOverrideListKeys && read < maxListEntries && lua_next(L, idx) != 0) {
    ++read;
    std::string s = base::LowerText(textAtCodePoint(L, -1, maxKeyNameBytes));
    if (!s.empty()) out.push_back(std::move(s));
    lua_pop(L, 1);
  }
  lua_settop(L, top);  // drops the key left by a loop that stopped at a limit
  return out;
}

base::Duration requestDuration(double ms) {
  const double bound = static_cast<double>(maxRequestMs);
  const double clamped = std::clamp(ms, -bound, bound);  // NaN stays NaN: Saturate makes it 0
  return std::chrono::milliseconds(base::Saturate<std::int64_t>(clamped));
}

namespace {

int allowed(lua_State* L, Plugin& p) {
  lua_pushboolean(L, p.host().mayOverride(p).ok);
  return 1;
}

int active(lua_State* L, Plugin& p) {
  lua_pushboolean(L, p.host().overrides().status().Active);
  return 1;
}

int remainingMs(lua_State* L, Plugin& p) {
  const base::Duration left = p.host().overrides().remainingFor(p.ID);
  lua_pushnumber(L, static_cast<double>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
  return 1;
}

int stop(lua_State*, Plugin& p) {
  p.host().overrides().stop(p);
  return 0;
}

int begin(lua_State* L, Plugin& p) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 1);
  hostApi& h = p.host();
  const std::string refusedKey = "override:" + p.ID + ":";
  InputAttempt a = attemptOf(p, "override.begin");

  if (checkResult r = h.mayOverride(p); !r.ok) {
    h.rateLog(refusedKey + r.code, "plugins: %s override.begin REFUSED — %s", {p.File, r.reason});
    return refusedAttempt(L, h, a, attemptRefused, r.code, r.reason);
  }

  OverrideRequest req;
  pushRawField(L, 1, "ms");
  const double ms = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;  // a numeric text counts
  pushRawField(L, 1, "suppress");
  req.Suppress = stringList(L, -1);
  pushRawField(L, 1, "hold");
  req.Hold = stringList(L, -1);
  pushRawField(L, 1, "reason");
  req.Reason = textAtCodePoint(L, -1, maxReasonBytes);
  pushRawField(L, 1, "steer_x");
  pushRawField(L, 1, "steer_y");
  const bool hasX = lua_type(L, -2) == LUA_TNUMBER, hasY = lua_type(L, -1) == LUA_TNUMBER;
  const double sx = hasX ? lua_tonumber(L, -2) : 0, sy = hasY ? lua_tonumber(L, -1) : 0;
  lua_settop(L, 1);
  req.Duration = requestDuration(ms);
  a.Ms = std::chrono::duration_cast<std::chrono::milliseconds>(req.Duration).count();
  a.Hold = req.Hold;
  a.Suppress = req.Suppress;
  a.Reason = req.Reason;
  auto shapeRefusal = [&](const char* why) {
    return refusedAttempt(L, h, a, attemptRefused, "shape", why);
  };

  if (!req.Hold.empty() || !req.Suppress.empty()) {
    if (checkResult r = h.mayOverrideKeys(p); !r.ok) {
      h.rateLog(refusedKey + r.code, "plugins: %s override.begin (keys) REFUSED — %s",
                {p.File, r.reason});
      return refusedAttempt(L, h, a, attemptRefused, r.code,
                            "holding or suppressing keys needs the key permission as well: " +
                                r.reason);
    }
  }
  if (hasX != hasY) return shapeRefusal("steer_x and steer_y must be given together");
  if (hasX) {
    // A steering position has to be a place on the screen; past the int range it is clamped.
    // One that is no place is refused, but only after the permission, which decides first
    // whatever the numbers, so a plugin without it hears why and the refusal is logged. The
    // attempt carries a position only when there is one.
    const bool place = std::isfinite(sx) && std::isfinite(sy);
    if (place) {
      a.Steer = true;
      a.X = base::Saturate<int>(sx);
      a.Y = base::Saturate<int>(sy);
    }
    if (checkResult r = h.mayMouse(p); !r.ok) {
      h.rateLog(refusedKey + r.code, "plugins: %s override.begin (steer) REFUSED — %s",
                {p.File, r.reason});
      return refusedAttempt(L, h, a, attemptRefused, r.code,
                            "the steer scheme needs the mouse permission as well: " + r.reason);
    }
    if (!place) return shapeRefusal("steer_x and steer_y must be finite numbers");
    req.Steer = true;
    req.SteerX = a.X;
    req.SteerY = a.Y;
  }
  if (req.Reason.empty()) {
    return shapeRefusal("override.begin needs a reason (e.g. reason = \"boss slam\") — it is "
                        "shown on screen while the override runs");
  }
  if (req.Suppress.empty() && req.Hold.empty() && !req.Steer) {
    return shapeRefusal("override.begin with nothing to suppress, hold or steer would do nothing");
  }
  if (base::MaybeError err = h.overrides().begin(p, req)) {
    h.rateLog(refusedKey + "begin", "plugins: %s override.begin refused — %v", {p.File, *err});
    return refusedAttempt(L, h, a, attemptRefused, "begin", err->msg);
  }
  a.Outcome = attemptStarted;
  h.noteAttempt(a);
  lua_pushboolean(L, 1);
  return 1;
}

const ApiReg overrideFns[] = {
    {"allowed", allowed},
    {"active", active},
    {"remaining_ms", remainingMs},
    {"begin", begin},
    {"stop", stop},
};

}  // namespace

void installOverride(lua_State* L, Plugin& p) { Register(L, p, "override", overrideFns); }

}  // namespace skylark::plugin
