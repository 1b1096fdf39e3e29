#include "plugin/api_draw.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/format.h"
#include "draw/draw_op.h"
#include "plugin/host_api.h"
#include "plugin/plugin.h"
#include "plugin/limits.h"
#include "sandbox/sandbox.h"

namespace skylark::plugin {

void optAlign(lua_State* L, int pos, std::string& out) {
  if (lua_isnoneornil(L, pos)) return;
  if (lua_type(L, pos) != LUA_TSTRING) luaL_typerror(L, pos, "string");
  size_t len = 0;
  const char* s = lua_tolstring(L, pos, &len);
  out.assign(s, std::min(len, draw::maxAlignLen + 1));  // Clean empties anything longer than 16
}

int pushProjected(lua_State* L, const Projected& r) {
  lua_pushnumber(L, r.x);
  lua_pushnumber(L, r.y);
  lua_pushboolean(L, r.ok);
  return 3;
}

void polyPts(lua_State* L, int pos, std::vector<double>& out) {
  luaL_checktype(L, pos, LUA_TTABLE);
  const int n = static_cast<int>(lua_objlen(L, pos));
  // Reading stops past the longest polygon Clean accepts, so a longer table is dropped and
  // counted, never cut.
  const int limit = std::min(n, 2 * draw::maxPolyPts + 2);
  out.clear();
  out.reserve(limit);
  for (int i = 1; i <= limit; ++i) {
    lua_rawgeti(L, pos, i);
    if (lua_type(L, -1) != LUA_TNUMBER) {
      std::string msg = base::Sprintf(
          "points[%d] is not a number — a polygon is a flat array {x1, y1, x2, y2, ...}", i);
      lua_pop(L, 1);
      luaL_argerror(L, pos, msg.c_str());
    }
    out.push_back(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
}

namespace {

int hudPrint(lua_State* L, Plugin& p) {
  // Formatting may run the plugin's own string.format, which may draw and so fill the next
  // slot: take the text before the slot.
  std::string text = formatArgs(L, draw::maxTextLen);
  namespace f = draw::field;
  constexpr std::uint32_t fields = f::Text | f::Colour | f::Corner | f::Pad;
  draw::DrawOp* slot = p.buf.slot();
  if (!slot) {
    p.buf.overflow = true;
    return 0;
  }
  draw::zeroOthers<fields>(*slot, draw::Kind::HUDLine, draw::Space::Screen);
  slot->Text = std::move(text);
  slot->Colour = p.buf.hudColour;
  slot->Corner = p.buf.hudCorner;
  slot->Pad = p.buf.hudPad;
  p.buf.keep(draw::CleanFields<fields>(*slot));
  return 0;
}

int hudAt(lua_State* L, Plugin& p) {
  p.buf.hudCorner = reqTextMarked(L, 1, maxCornerBytes);
  return 0;
}

int hudPad(lua_State* L, Plugin& p) {
  double v = reqNum(L, 1);
  if (!std::isfinite(v)) {
    v = -1;
  } else if (v < 0) {
    v = 0;
  }
  p.buf.hudPad = v;
  return 0;
}

int hudColour(lua_State* L, Plugin& p) {
  p.buf.hudColour = optColour(L, 1);
  return 0;
}

std::pair<int, int> screenSize(hostApi& h) {
  const auto& f = h.options().Screen;
  return f ? f() : std::pair<int, int>(0, 0);
}

int screenSizeFn(lua_State* L, Plugin& p) {
  auto [w, hgt] = screenSize(p.host());
  lua_pushnumber(L, w);
  lua_pushnumber(L, hgt);
  return 2;
}

int screenCenter(lua_State* L, Plugin& p) {
  auto [w, hgt] = screenSize(p.host());
  lua_pushnumber(L, w * 0.5);
  lua_pushnumber(L, hgt * 0.5);
  return 2;
}

// A view's shown flag, read from the pass's snapshot.
template <bool game::Snapshot::*Shown>
int visible(lua_State* L, Plugin& p) {
  lua_pushboolean(L, (*p.host().snapshot()).*Shown);
  return 1;
}

// A point query through one of the host's projectors.
template <Projected (hostApi::*Project)(double, double) const>
int convert(lua_State* L, Plugin& p) {
  double x = reqNum(L, 1), y = reqNum(L, 2);
  return pushProjected(L, (p.host().*Project)(x, y));
}

int tacZoom(lua_State* L, Plugin& p) {
  const auto& f = p.host().options().TacZoom;
  auto [zoom, ok] = f ? f() : std::pair<double, bool>(0, false);
  lua_pushnumber(L, zoom);
  lua_pushboolean(L, ok);
  return 2;
}

using screenShapes = shapes<draw::Space::Screen>;
using mapShapes = shapes<draw::Space::World>;
using tacShapes = shapes<draw::Space::Tac>;

const ApiReg drawFns[] = {
    {"text", screenShapes::text},
    {"line", screenShapes::line},
    {"arrow", screenShapes::arrow},
    {"rect", screenShapes::rect},
    {"circle", screenShapes::circle},
    {"circle_filled", screenShapes::circleFilled},
    {"poly", screenShapes::poly},
    {"poly_filled", screenShapes::polyFilled},
    {"rect_filled", screenShapes::rectFilled},
};

const ApiReg mapFns[] = {
    {"text", mapShapes::text},
    {"line", mapShapes::line},
    {"arrow", mapShapes::arrow},
    {"rect", mapShapes::rect},
    {"circle", mapShapes::circle},
    {"circle_filled", mapShapes::circleFilled},
    {"poly", mapShapes::poly},
    {"poly_filled", mapShapes::polyFilled},
    {"ground_circle", mapShapes::groundCircle},
    {"ground_circle_filled", mapShapes::groundCircleFilled},
    {"visible", visible<&game::Snapshot::MapOpen>},
    {"world_to_screen", convert<&hostApi::Project>},
};

const ApiReg tacFns[] = {
    {"text", tacShapes::text},
    {"line", tacShapes::line},
    {"arrow", tacShapes::arrow},
    {"rect", tacShapes::rect},
    {"circle", tacShapes::circle},
    {"circle_filled", tacShapes::circleFilled},
    {"poly", tacShapes::poly},
    {"poly_filled", tacShapes::polyFilled},
    {"ground_circle", tacShapes::groundCircle},
    {"ground_circle_filled", tacShapes::groundCircleFilled},
    {"visible", visible<&game::Snapshot::TacOpen>},
    {"world_to_screen", convert<&hostApi::Tac>},
    {"screen_to_world", convert<&hostApi::TacUnproject>},
    {"zoom", tacZoom},
};

const ApiReg screenFns[] = {
    {"size", screenSizeFn},
    {"center", screenCenter},
};

const ApiReg hudFns[] = {
    {"print", hudPrint},
    {"at", hudAt},
    {"pad", hudPad},
    {"color", hudColour},
};

}  // namespace

void installDraw(lua_State* L, Plugin& p) {
  Register(L, p, "draw", drawFns);
  Register(L, p, "map", mapFns);
  Register(L, p, "tac", tacFns);
  Register(L, p, "screen", screenFns);
  // hud.colour is the very same function as hud.color: one closure under both names.
  pushTable(L, p, hudFns, "hud");
  lua_pushliteral(L, "colour");
  lua_pushliteral(L, "color");
  lua_rawget(L, -3);
  lua_rawset(L, -3);
  setGlobal(L, "hud");
}

}  // namespace skylark::plugin
