#include "plugin/api_entities.h"

#include <cmath>
#include <string>

#include "game/packs.h"
#include "game/records.h"
#include "game/snapshot.h"
#include "plugin/api.h"
#include "plugin/host.h"
#include "poikind/poikind.h"

namespace skylark::plugin {

namespace {

void setNumber(lua_State* L, const char* key, double v) {
  lua_pushnumber(L, v);
  lua_setfield(L, -2, key);
}
void setBool(lua_State* L, const char* key, bool v) {
  lua_pushboolean(L, v);
  lua_setfield(L, -2, key);
}
void setText(lua_State* L, const char* key, const std::string& v) {
  lua_pushlstring(L, v.data(), v.size());
  lua_setfield(L, -2, key);
}

// An entity row as a table of all 47 keys, in their order.
void pushEntity(lua_State* L, const game::Entity& e) {
  lua_createtable(L, 0, 47);
  setNumber(L, "addr", static_cast<double>(e.Addr));
  setText(L, "path", e.Path);
  setNumber(L, "x", e.X);
  setNumber(L, "y", e.Y);
  setText(L, "rarity", e.Rarity);
  setBool(L, "alive", e.Alive);
  setBool(L, "is_monster", e.IsMonster);
  setNumber(L, "id", e.ID);
  setText(L, "class", e.Class);
  setNumber(L, "z", e.Z);
  setNumber(L, "dist", e.Dist);
  setBool(L, "hostile", e.Hostile);
  setBool(L, "is_named", e.IsNamed);
  setText(L, "name", e.Name);
  setBool(L, "asleep", e.Asleep);
  setBool(L, "targetable", e.Targetable);
  setBool(L, "targetable_ok", e.TargetableOK);
  setNumber(L, "hp", e.HP);
  setNumber(L, "hp_max", e.HPMax);
  setNumber(L, "es", e.ES);
  setNumber(L, "es_max", e.ESMax);
  setBool(L, "life_ok", e.LifeOK);
  setBool(L, "using_ability", e.UsingAbility);
  setBool(L, "is_moving", e.Moving);
  setNumber(L, "bearing", e.Bearing);
  setBool(L, "bearing_ok", e.BearingOK);
  setNumber(L, "dest_x", e.DestX);
  setNumber(L, "dest_y", e.DestY);
  setBool(L, "dest_ok", e.DestOK);
  setNumber(L, "move_speed", e.MoveSpeed);
  setBool(L, "move_ok", e.MoveOK);
  setNumber(L, "anim_id", e.AnimID);
  setNumber(L, "anim_len", e.AnimLen);
  setNumber(L, "anim_elapsed", e.AnimElapsed);
  setBool(L, "actor_ok", e.ActorOK);
  setBool(L, "cast_at_me", e.CastAtMe);
  setNumber(L, "cast_dest_x", e.CastDestX);
  setNumber(L, "cast_dest_y", e.CastDestY);
  setBool(L, "cast_dest_ok", e.CastDestOK);
  setNumber(L, "cast_radius", e.CastRadius);
  setBool(L, "cast_radius_ok", e.CastRadiusOK);
  setText(L, "cast_skill", e.CastSkill);
  setText(L, "cast_skill_live", e.CastSkillLive);
  setBool(L, "detailed", e.Detailed);
  setText(L, "poi_kind", std::string(poikind::Key(poikind::Of(e))));
  setBool(L, "remembered", e.Remembered);
  setBool(L, "approximate", e.Approximate);
}

void pushEntities(lua_State* L, const std::vector<game::Entity>& rows) {
  lua_createtable(L, static_cast<int>(rows.size()), 0);
  int i = 0;
  for (const game::Entity& e : rows) {
    pushEntity(L, e);
    lua_rawseti(L, -2, ++i);
  }
}

int available(lua_State* L, Plugin& p) {
  lua_pushboolean(L, p.host().snapshot()->EntitiesOK);
  return 1;
}

int count(lua_State* L, Plugin& p) {
  lua_pushnumber(L, static_cast<double>(p.host().snapshot()->Entities.size()));
  return 1;
}

int all(lua_State* L, Plugin& p) {
  pushEntities(L, p.host().snapshot()->Entities);
  return 1;
}

// The filter of nearest, read raw: no metatable of the plugin's table runs here.
struct nearFilter {
  bool hostile = false, alive = false;
  double maxDist = 0;
  int minRank = 0;
};

nearFilter readFilter(lua_State* L) {
  nearFilter f;
  if (lua_isnoneornil(L, 1)) return f;
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushliteral(L, "hostile");
  lua_rawget(L, 1);
  f.hostile = lua_toboolean(L, -1);
  lua_pushliteral(L, "alive");
  lua_rawget(L, 1);
  f.alive = lua_toboolean(L, -1);
  lua_pushliteral(L, "max_dist");
  lua_rawget(L, 1);
  // A number, or a text that reads as one; anything else counts as 0.
  if (lua_isnumber(L, -1)) f.maxDist = lua_tonumber(L, -1);
  lua_pushliteral(L, "min_rarity");
  lua_rawget(L, 1);
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
    std::size_t len = 0;
    lua_pushvalue(L, -1);  // lua_tolstring converts a number in place: work on a copy
    const char* s = lua_tolstring(L, -1, &len);
    // No rarity name is longer than a few bytes: a long text ranks 0 without being copied.
    if (len <= 16) f.minRank = game::rarityRank(std::string(s, len));
    lua_pop(L, 1);
  }
  lua_pop(L, 4);
  return f;
}

int nearest(lua_State* L, Plugin& p) {
  nearFilter f = readFilter(L);
  auto snap = p.host().snapshot();
  const game::Entity* best = nullptr;
  for (const game::Entity& e : snap->Entities) {
    if (f.hostile && !e.Hostile) continue;
    if (f.alive && !e.Alive) continue;
    if (f.maxDist > 0 && !(static_cast<double>(e.Dist) <= f.maxDist)) continue;
    if (f.minRank > 0 && game::rarityRank(e.Rarity) < f.minRank) continue;
    if (!best || e.Dist < best->Dist) best = &e;  // a tie goes to the earlier row
  }
  if (!best) {
    lua_pushnil(L);
  } else {
    pushEntity(L, *best);
  }
  return 1;
}

int radius(lua_State* L, Plugin& p) {
  lua_pushnumber(L, p.host().options().EntityRadius);
  return 1;
}

void pushPack(lua_State* L, const game::Pack& k) {
  lua_createtable(L, 0, 16);
  setNumber(L, "count", static_cast<double>(k.Count));
  setNumber(L, "x", k.CX);
  setNumber(L, "y", k.CY);
  setNumber(L, "min_x", k.MinX);
  setNumber(L, "min_y", k.MinY);
  setNumber(L, "max_x", k.MaxX);
  setNumber(L, "max_y", k.MaxY);
  setText(L, "rarest", k.MaxRarity);
  setBool(L, "named", k.Named);
  setNumber(L, "hp", static_cast<double>(k.HP));
  setNumber(L, "hp_max", static_cast<double>(k.HPMax));
  setNumber(L, "es", static_cast<double>(k.ES));
  setNumber(L, "es_max", static_cast<double>(k.ESMax));
  setNumber(L, "casting", static_cast<double>(k.Casting));
  setNumber(L, "nearest_dist", k.NearestDist);
  lua_createtable(L, static_cast<int>(k.Members.size()), 0);
  int i = 0;
  for (std::uint64_t m : k.Members) {
    lua_pushnumber(L, static_cast<double>(m));
    lua_rawseti(L, -2, ++i);
  }
  lua_setfield(L, -2, "members");
}

int packs(lua_State* L, Plugin& p) {
  double r = luaL_checknumber(L, 1);
  if (!std::isfinite(r)) {
    luaL_argerror(L, 1, "radius must be a finite number of world units (0 or less groups nothing)");
  }
  auto [list, ok] = p.host().packs(r);
  lua_createtable(L, static_cast<int>(list->size()), 0);
  int i = 0;
  for (const game::Pack& k : *list) {
    pushPack(L, k);
    lua_rawseti(L, -2, ++i);
  }
  lua_pushboolean(L, ok);
  return 2;
}

int landmarks(lua_State* L, Plugin& p) {
  auto snap = p.host().snapshot();
  pushEntities(L, snap->Landmarks);
  lua_pushboolean(L, snap->LandmarksOK);
  return 2;
}

const ApiReg entitiesFns[] = {
    {"available", available}, {"count", count},   {"all", all},
    {"nearest", nearest},     {"radius", radius}, {"packs", packs},
    {"landmarks", landmarks},
};

// routes

void pushRoute(lua_State* L, const game::Route& r) {
  lua_createtable(L, 0, 5);
  setText(L, "kind", r.Kind);
  setNumber(L, "length", r.Length);
  lua_createtable(L, static_cast<int>(r.Pts.size()), 0);
  int i = 0;
  for (double v : r.Pts) {
    lua_pushnumber(L, v);
    lua_rawseti(L, -2, ++i);
  }
  lua_setfield(L, -2, "points");
  // The target is the last complete point, as the route's length reads the points.
  auto [tx, ty] = poikind::LastPoint(r.Pts);
  setNumber(L, "target_x", tx);
  setNumber(L, "target_y", ty);
}

int routesAvailable(lua_State* L, Plugin& p) {
  lua_pushboolean(L, p.host().snapshot()->RoutesOK);
  return 1;
}

int routesAll(lua_State* L, Plugin& p) {
  auto snap = p.host().snapshot();
  lua_createtable(L, static_cast<int>(snap->Routes.size()), 0);
  int i = 0;
  for (const game::Route& r : snap->Routes) {
    pushRoute(L, r);
    lua_rawseti(L, -2, ++i);
  }
  lua_pushboolean(L, snap->RoutesOK);
  return 2;
}

int routesStatus(lua_State* L, Plugin& p) {
  auto snap = p.host().snapshot();
  lua_pushlstring(L, snap->RoutesNote.data(), snap->RoutesNote.size());
  return 1;
}

const ApiReg routesFns[] = {
    {"available", routesAvailable},
    {"all", routesAll},
    {"status", routesStatus},
};

}  // namespace

void installEntities(lua_State* L, Plugin& p) {
  Register(L, p, "entities", entitiesFns);
  Register(L, p, "routes", routesFns);
}

}  // namespace skylark::plugin
