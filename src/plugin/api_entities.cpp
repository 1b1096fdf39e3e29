#include "plugin/api_entities.h"

#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

#include "game/packs.h"
#include "game/records.h"
#include "game/snapshot.h"
#include "plugin/api.h"
#include "plugin/host.h"
#include "plugin/lua_read.h"
#include "plugin/record_fields.h"
#include "poikind/poikind.h"

namespace skylark::plugin {

namespace {

// The keys of an entity record, in the order they are set.
constexpr const char* entityKeys[] = {
    "addr",        "path",         "x",           "y",          "rarity",
    "alive",       "is_monster",   "id",          "class",      "z",
    "dist",        "hostile",      "is_named",    "name",       "asleep",
    "targetable",  "targetable_ok", "hp",         "hp_max",     "es",
    "es_max",      "life_ok",      "using_ability", "is_moving", "bearing",
    "bearing_ok",  "dest_x",       "dest_y",      "dest_ok",    "move_speed",
    "move_ok",     "anim_id",      "anim_len",    "anim_elapsed", "actor_ok",
    "cast_at_me",  "cast_dest_x",  "cast_dest_y", "cast_dest_ok", "cast_radius",
    "cast_radius_ok", "cast_skill", "cast_skill_live", "detailed", "poi_kind",
    "remembered",  "approximate",
};
constexpr int entityKeyCount = 47;
static_assert(std::size(entityKeys) == entityKeyCount);
constexpr int poiKindCount = 6;  // poikind::Kind None to Utility

// Entity records are made by a small Lua function of the host's own, one per state:
//   function(a1, ..., a47) return {addr = a1, path = a2, ...} end
// The interpreter runs such a table constructor by copying a template that already holds the 47
// keys and storing each value into its slot. No sequence of C API calls matches that: setting
// the keys one by one from C costs a key lookup and a new hash node each, and made a plugin's
// entities.all() dearer than the same tables built by the plugin itself in Lua, even with the
// key strings interned (bench/entities_bench.cpp compares the two). The builder reads no globals
// and calls nothing; while it runs it counts one frame of the call depth, and the plugin's
// deadline holds inside it.
std::string builderSource() {
  std::string params, fields;
  for (int i = 1; i <= entityKeyCount; ++i) {
    const std::string arg = "a" + std::to_string(i);
    params += (i > 1 ? ", " : "") + arg;
    fields += std::string(i > 1 ? ", " : "") + entityKeys[i - 1] + " = " + arg;
  }
  return "return function(" + params + ") return {" + fields + "} end";
}

// The registry slot of a state's builder and landmark kind keys: its address is the slot's key.
char builderSlot;

// Makes the builder and stores it in L's registry, at [1], with the keys of poikind::Kind 0 to 5
// at [2] to [7] (the values of poi_kind, made once).
void makeBuilder(lua_State* L) {
  lua_pushlightuserdata(L, &builderSlot);
  lua_createtable(L, 1 + poiKindCount, 0);
  const std::string src = builderSource();
  if (luaL_loadbuffer(L, src.data(), src.size(), "=entity record") != 0) lua_error(L);
  lua_call(L, 0, 1);
  lua_rawseti(L, -2, 1);
  for (int k = 0; k < poiKindCount; ++k) {
    std::string_view key = poikind::Key(static_cast<poikind::Kind>(k));
    lua_pushlstring(L, key.data(), key.size());
    lua_rawseti(L, -2, 2 + k);
  }
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// The builder and the landmark kind keys on the stack for the span of one API call: the
// constructor pushes them above whatever the call holds, finish moves the call's one result
// down over them.
class recordBuilder {
 public:
  explicit recordBuilder(lua_State* L) : L(L), base(lua_gettop(L)) {
    luaL_checkstack(L, 1 + poiKindCount + entityKeyCount + 8, "entity records");
    lua_pushlightuserdata(L, &builderSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    for (int i = 1; i <= 1 + poiKindCount; ++i) lua_rawgeti(L, base + 1, i);
  }
  // Pushes the record of an entity row: a table of all 47 keys.
  void push(const game::Entity& e) {
    lua_pushvalue(L, base + 2);
    lua_pushnumber(L, static_cast<double>(e.Addr));  // addr
    text(e.Path);                                    // path
    lua_pushnumber(L, e.X);                          // x
    lua_pushnumber(L, e.Y);                          // y
    text(e.Rarity);                                  // rarity
    lua_pushboolean(L, e.Alive);                     // alive
    lua_pushboolean(L, e.IsMonster);                 // is_monster
    lua_pushnumber(L, e.ID);                         // id
    text(e.Class);                                   // class
    lua_pushnumber(L, e.Z);                          // z
    lua_pushnumber(L, e.Dist);                       // dist
    lua_pushboolean(L, e.Hostile);                   // hostile
    lua_pushboolean(L, e.IsNamed);                   // is_named
    text(e.Name);                                    // name
    lua_pushboolean(L, e.Asleep);                    // asleep
    lua_pushboolean(L, e.Targetable);                // targetable
    lua_pushboolean(L, e.TargetableOK);              // targetable_ok
    lua_pushnumber(L, e.HP);                         // hp
    lua_pushnumber(L, e.HPMax);                      // hp_max
    lua_pushnumber(L, e.ES);                         // es
    lua_pushnumber(L, e.ESMax);                      // es_max
    lua_pushboolean(L, e.LifeOK);                    // life_ok
    lua_pushboolean(L, e.UsingAbility);              // using_ability
    lua_pushboolean(L, e.Moving);                    // is_moving
    lua_pushnumber(L, e.Bearing);                    // bearing
    lua_pushboolean(L, e.BearingOK);                 // bearing_ok
    lua_pushnumber(L, e.DestX);                      // dest_x
    lua_pushnumber(L, e.DestY);                      // dest_y
    lua_pushboolean(L, e.DestOK);                    // dest_ok
    lua_pushnumber(L, e.MoveSpeed);                  // move_speed
    lua_pushboolean(L, e.MoveOK);                    // move_ok
    lua_pushnumber(L, e.AnimID);                     // anim_id
    lua_pushnumber(L, e.AnimLen);                    // anim_len
    lua_pushnumber(L, e.AnimElapsed);                // anim_elapsed
    lua_pushboolean(L, e.ActorOK);                   // actor_ok
    lua_pushboolean(L, e.CastAtMe);                  // cast_at_me
    lua_pushnumber(L, e.CastDestX);                  // cast_dest_x
    lua_pushnumber(L, e.CastDestY);                  // cast_dest_y
    lua_pushboolean(L, e.CastDestOK);                // cast_dest_ok
    lua_pushnumber(L, e.CastRadius);                 // cast_radius
    lua_pushboolean(L, e.CastRadiusOK);              // cast_radius_ok
    text(e.CastSkill);                               // cast_skill
    text(e.CastSkillLive);                           // cast_skill_live
    lua_pushboolean(L, e.Detailed);                  // detailed
    const int kind = static_cast<int>(poikind::Of(e));
    lua_pushvalue(L, base + 3 + (kind >= 0 && kind < poiKindCount ? kind : 0));  // poi_kind
    lua_pushboolean(L, e.Remembered);                // remembered
    lua_pushboolean(L, e.Approximate);               // approximate
    lua_call(L, entityKeyCount, 1);
  }
  // Drops the builder, leaving the value on top of the stack as the only thing above it.
  void finish() {
    lua_replace(L, base + 1);
    lua_settop(L, base + 1);
  }

 private:
  void text(const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }

  lua_State* L;
  int base;
};

// The rows as a list of entity records.
void pushEntities(lua_State* L, const std::vector<game::Entity>& rows) {
  recordBuilder build(L);
  lua_createtable(L, static_cast<int>(rows.size()), 0);
  int i = 0;
  for (const game::Entity& e : rows) {
    build.push(e);
    lua_rawseti(L, -2, ++i);
  }
  build.finish();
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
  pushRawField(L, 1, "hostile");
  f.hostile = lua_toboolean(L, -1);
  pushRawField(L, 1, "alive");
  f.alive = lua_toboolean(L, -1);
  pushRawField(L, 1, "max_dist");
  // A number, or a text that reads as one; anything else counts as 0.
  if (lua_isnumber(L, -1)) f.maxDist = lua_tonumber(L, -1);
  pushRawField(L, 1, "min_rarity");
  // No rarity name is longer than a few bytes: a long text ranks 0 without being copied.
  bool tooLong = false;
  const std::string rarity = textAtByte(L, -1, 16, &tooLong);
  if (!tooLong) f.minRank = game::rarityRank(rarity);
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
    recordBuilder build(L);
    build.push(*best);
    build.finish();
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
  makeBuilder(L);
  Register(L, p, "entities", entitiesFns);
  Register(L, p, "routes", routesFns);
}

}  // namespace skylark::plugin
