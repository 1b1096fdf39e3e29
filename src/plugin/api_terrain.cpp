#include "plugin/api_terrain.h"

#include <cmath>
#include <cstdint>

#include "base/saturate.h"
#include "game/records.h"
#include "plugin/api.h"
#include "plugin/host_api.h"
#include "plugin/plugin.h"

namespace skylark::plugin {

namespace {

// The grid the callback serves, when it says ok and the grid is usable; nullptr otherwise.
const game::Terrain* fetch(Plugin& p) {
  const auto& f = p.host().options().Terrain;
  if (!f) return nullptr;
  auto [grid, ok] = f();
  return ok && game::Valid(grid) ? grid : nullptr;
}

// A coordinate as a cell index, truncated toward zero. NaN is outside every grid; a value beyond
// the 64-bit range saturates, which is outside every grid too.
bool cellIndex(double v, std::int64_t& out) {
  if (std::isnan(v)) return false;
  out = base::Saturate<std::int64_t>(v);
  return true;
}

// The value of the cell at the arguments x, y; 0 outside the grid.
std::uint8_t cellAt(lua_State* L, const game::Terrain& g) {
  double x = luaL_checknumber(L, 1), y = luaL_checknumber(L, 2);
  std::int64_t cx = 0, cy = 0;
  if (!cellIndex(x, cx) || !cellIndex(y, cy)) return 0;
  return game::At(g, cx, cy);
}

int available(lua_State* L, Plugin& p) {
  lua_pushboolean(L, fetch(p) != nullptr);
  return 1;
}

int size(lua_State* L, Plugin& p) {
  const game::Terrain* g = fetch(p);
  lua_pushnumber(L, g ? static_cast<double>(g->Width) : 0);
  lua_pushnumber(L, g ? static_cast<double>(g->Height) : 0);
  lua_pushboolean(L, g != nullptr);
  return 3;
}

int at(lua_State* L, Plugin& p) {
  const game::Terrain* g = fetch(p);
  lua_pushnumber(L, g ? cellAt(L, *g) : 0);  // without a grid the arguments are not read
  return 1;
}

int walkable(lua_State* L, Plugin& p) {
  const game::Terrain* g = fetch(p);
  lua_pushboolean(L, g && game::Walkable(cellAt(L, *g)));
  return 1;
}

const ApiReg terrainFns[] = {
    {"available", available},
    {"size", size},
    {"at", at},
    {"walkable", walkable},
};

}  // namespace

void installTerrain(lua_State* L, Plugin& p) { Register(L, p, "terrain", terrainFns); }

}  // namespace skylark::plugin
