#include "plugin/api_draw.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/format.h"
#include "plugin/api.h"
#include "plugin/colour.h"
#include "plugin/draw_op.h"
#include "plugin/host.h"

namespace skylark::plugin {

double reqNum(lua_State* L, int pos) { return luaL_checknumber(L, pos); }

double optNum(lua_State* L, int pos, double def) {
  return lua_isnoneornil(L, pos) ? def : luaL_checknumber(L, pos);
}

// The op a drawing call fills: the plugin's scratch op, zeroed with its storage kept, so that
// recording the same ops every tick allocates nothing.
DrawOp& freshOp(Plugin& p, std::uint8_t kind, std::uint8_t space) {
  zeroOp(p.drawScratch, kind, space);
  return p.drawScratch;
}

void reqText(lua_State* L, int pos, std::string& out) {
  size_t len = 0;
  const char* s = luaL_checklstring(L, pos, &len);
  // Only the bytes a text op may keep are copied.
  out.assign(s, std::min(len, maxTextLen));
}

void optAlign(lua_State* L, int pos, std::string& out) {
  if (lua_isnoneornil(L, pos)) return;
  if (lua_type(L, pos) != LUA_TSTRING) luaL_typerror(L, pos, "string");
  size_t len = 0;
  const char* s = lua_tolstring(L, pos, &len);
  out.assign(s, std::min(len, maxAlignLen + 1));  // Clean empties anything longer than 16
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
  const int limit = std::min(n, 2 * maxPolyPts + 2);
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

// The argument readers of the drawing functions, one per field an argument fills. Each
// function is a kind, a space and the list of its arguments in reading order, so every
// function of every table reads its arguments the same way.
ApiFn recorder(std::uint8_t kind, std::uint8_t space, std::vector<arg> args) {
  return [kind, space, args = std::move(args)](lua_State* L, Plugin& p) -> int {
    DrawOp& op = freshOp(p, kind, space);
    int pos = 1;
    for (arg a : args) {
      switch (a) {
        case arg::X: op.X = reqNum(L, pos); break;
        case arg::Y: op.Y = reqNum(L, pos); break;
        case arg::Z: op.Z = reqNum(L, pos); break;
        case arg::X2: op.X2 = reqNum(L, pos); break;
        case arg::Y2: op.Y2 = reqNum(L, pos); break;
        case arg::Z2: op.Z2 = reqNum(L, pos); break;
        case arg::W: op.W = reqNum(L, pos); break;
        case arg::H: op.H = reqNum(L, pos); break;
        case arg::R: op.R = reqNum(L, pos); break;
        case arg::Text: reqText(L, pos, op.Text); break;
        case arg::Colour: op.Colour = optColour(L, pos); break;
        case arg::Plate: op.Plate = optPlate(L, pos); break;
        case arg::Size: op.Size = optNum(L, pos, 0); break;
        case arg::Align: optAlign(L, pos, op.Align); break;
        case arg::Pts: polyPts(L, pos, op.Pts); break;
        case arg::Thick: op.Thick = optNum(L, pos, 1); break;
        case arg::Round: op.Round = optNum(L, pos, 0); break;
        case arg::Dash: op.Dash = optNum(L, pos, 0); break;
        case arg::Head: op.R = optNum(L, pos, DefaultArrowHead); break;
        case arg::Dx: op.X2 = optNum(L, pos, 0); break;
        case arg::Dy: op.Y2 = optNum(L, pos, 0); break;
      }
      ++pos;
    }
    p.buf.add(op);
    return 0;
  };
}

namespace {

// One member of the shape family of draw, map and tac: the members differ only in the space
// they record.
ApiFn shape(std::uint8_t space, std::uint8_t kind) {
  using enum arg;
  switch (kind) {
    case KindText: return recorder(kind, space, {X, Y, Text, Colour, Size, Align, Plate});
    case KindLine: return recorder(kind, space, {X, Y, X2, Y2, Colour, Thick, Dash});
    case KindArrow: return recorder(kind, space, {X, Y, X2, Y2, Colour, Thick, Head, Dash});
    case KindRect: return recorder(kind, space, {X, Y, X2, Y2, Colour, Thick, Round});
    case KindRectFilled: return recorder(kind, space, {X, Y, X2, Y2, Colour, Round});
    case KindCircle: return recorder(kind, space, {X, Y, R, Colour, Thick});
    case KindCircleFilled: return recorder(kind, space, {X, Y, R, Colour});
    case KindPoly: return recorder(kind, space, {Pts, Colour, Thick});
    default: return recorder(kind, space, {Pts, Colour});  // KindPolyFilled
  }
}

int hudPrint(lua_State* L, Plugin& p) {
  // Formatting may run the plugin's own string.format, which may draw and so reuse the
  // scratch op: take the text before the op.
  std::string text = formatArgs(L);
  DrawOp& op = freshOp(p, KindHUDLine, Screen);
  op.Text = std::move(text);
  op.Colour = p.buf.hudColour;
  op.Corner = p.buf.hudCorner;
  op.Pad = p.buf.hudPad;
  p.buf.add(op);
  return 0;
}

int hudAt(lua_State* L, Plugin& p) {
  size_t len = 0;
  const char* s = luaL_checklstring(L, 1, &len);
  p.buf.hudCorner.assign(s, len);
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

std::pair<int, int> screenSize(Host& h) {
  const auto& f = h.options().Screen;
  return f ? f() : std::pair<int, int>(0, 0);
}

}  // namespace

// The ground circles of all three tables: x, y, then z only in the camera space, then r,
// colour, and a thickness only for the outlined kind.
ApiFn groundShape(std::uint8_t space, std::uint8_t kind) {
  std::vector<arg> args = {arg::X, arg::Y};
  if (space == Cam) args.push_back(arg::Z);
  args.insert(args.end(), {arg::R, arg::Colour});
  if (kind == KindGroundCircle) args.push_back(arg::Thick);
  return recorder(kind, space, std::move(args));
}

void installDraw(Host& h, Plugin& p) {
  lua_State* L = p.L;
  auto family = [](std::uint8_t space, bool withRectFilled, bool withGround) {
    std::vector<ApiFunc> fns = {
        {"text", shape(space, KindText)},          {"line", shape(space, KindLine)},
        {"arrow", shape(space, KindArrow)},        {"rect", shape(space, KindRect)},
        {"circle", shape(space, KindCircle)},      {"circle_filled", shape(space, KindCircleFilled)},
        {"poly", shape(space, KindPoly)},          {"poly_filled", shape(space, KindPolyFilled)},
    };
    if (withRectFilled) fns.push_back({"rect_filled", shape(space, KindRectFilled)});
    if (withGround) {
      fns.push_back({"ground_circle", groundShape(space, KindGroundCircle)});
      fns.push_back({"ground_circle_filled", groundShape(space, KindGroundCircleFilled)});
    }
    return fns;
  };

  Register(L, p, "draw", family(Screen, true, false));

  // A view's shown flag, read from the pass's snapshot.
  auto visible = [&h](bool game::Snapshot::*shown) -> ApiFn {
    return [&h, shown](lua_State* L, Plugin&) {
      lua_pushboolean(L, (*h.snapshot()).*shown);
      return 1;
    };
  };
  // A point query through one of the host's projectors.
  auto convert = [&h](Projected (Host::*project)(double, double) const) -> ApiFn {
    return [&h, project](lua_State* L, Plugin&) {
      double x = reqNum(L, 1), y = reqNum(L, 2);
      return pushProjected(L, (h.*project)(x, y));
    };
  };

  std::vector<ApiFunc> mapFns = family(World, false, true);
  mapFns.push_back({"visible", visible(&game::Snapshot::MapOpen)});
  mapFns.push_back({"world_to_screen", convert(&Host::Project)});
  Register(L, p, "map", std::move(mapFns));

  std::vector<ApiFunc> tacFns = family(Tac, false, true);
  tacFns.push_back({"visible", visible(&game::Snapshot::TacOpen)});
  tacFns.push_back({"world_to_screen", convert(&Host::Tac)});
  tacFns.push_back({"screen_to_world", convert(&Host::TacUnproject)});
  tacFns.push_back({"zoom", [&h](lua_State* L, Plugin&) {
                      const auto& f = h.options().TacZoom;
                      auto [zoom, ok] = f ? f() : std::pair<double, bool>(0, false);
                      lua_pushnumber(L, zoom);
                      lua_pushboolean(L, ok);
                      return 2;
                    }});
  Register(L, p, "tac", std::move(tacFns));

  Register(L, p, "screen",
           {{"size",
             [&h](lua_State* L, Plugin&) {
               auto [w, hgt] = screenSize(h);
               lua_pushnumber(L, w);
               lua_pushnumber(L, hgt);
               return 2;
             }},
            {"center", [&h](lua_State* L, Plugin&) {
               auto [w, hgt] = screenSize(h);
               lua_pushnumber(L, w * 0.5);
               lua_pushnumber(L, hgt * 0.5);
               return 2;
             }}});

  Register(L, p, "hud",
           {{"print", hudPrint},
            {"at", hudAt},
            {"pad", hudPad},
            {"color", hudColour}});
  // hud.colour is the very same function as hud.color.
  lua_getglobal(L, "hud");
  lua_getfield(L, -1, "color");
  lua_setfield(L, -2, "colour");
  lua_pop(L, 1);
}

}  // namespace skylark::plugin
