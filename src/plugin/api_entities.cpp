#include "plugin/api_entities.h"

#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "game/packs.h"
#include "game/records.h"
#include "game/snapshot.h"
#include "plugin/api.h"
#include "plugin/host_api.h"
#include "plugin/plugin.h"
#include "plugin/lua_read.h"
#include "plugin/record_fields.h"
#include "poikind/poikind.h"

namespace skylark::plugin {

namespace {

// One key of an entity record and the row field it holds: a number, a boolean or a text by the
// field's type.
template <typename T>
struct entityField {
  const char* key;
  T game::Entity::*of;
};
template <typename T>
entityField(const char*, T game::Entity::*) -> entityField<T>;
// The key whose value is the row's landmark kind key (poikind::Of).
struct poiKindField {
  const char* key;
};

// The keys of an entity record with what each holds, in the order they are set: both the
// builder's parameters and the values pushed for them come from this one list.
constexpr std::tuple entityFields{
    entityField{"addr", &game::Entity::Addr},
    entityField{"path", &game::Entity::Path},
    entityField{"x", &game::Entity::X},
    entityField{"y", &game::Entity::Y},
    entityField{"rarity", &game::Entity::Rarity},
    entityField{"alive", &game::Entity::Alive},
    entityField{"is_monster", &game::Entity::IsMonster},
    entityField{"id", &game::Entity::ID},
    entityField{"class", &game::Entity::Class},
    entityField{"z", &game::Entity::Z},
    entityField{"dist", &game::Entity::Dist},
    entityField{"hostile", &game::Entity::Hostile},
    entityField{"is_named", &game::Entity::IsNamed},
    entityField{"name", &game::Entity::Name},
    entityField{"asleep", &game::Entity::Asleep},
    entityField{"targetable", &game::Entity::Targetable},
    entityField{"targetable_ok", &game::Entity::TargetableOK},
    entityField{"hp", &game::Entity::HP},
    entityField{"hp_max", &game::Entity::HPMax},
    entityField{"es", &game::Entity::ES},
    entityField{"es_max", &game::Entity::ESMax},
    entityField{"life_ok", &game::Entity::LifeOK},
    entityField{"using_ability", &game::Entity::UsingAbility},
    entityField{"is_moving", &game::Entity::Moving},
    entityField{"bearing", &game::Entity::Bearing},
    entityField{"bearing_ok", &game::Entity::BearingOK},
    entityField{"dest_x", &game::Entity::DestX},
    entityField{"dest_y", &game::Entity::DestY},
    entityField{"dest_ok", &game::Entity::DestOK},
    entityField{"move_speed", &game::Entity::MoveSpeed},
    entityField{"move_ok", &game::Entity::MoveOK},
    entityField{"anim_id", &game::Entity::AnimID},
    entityField{"anim_len", &game::Entity::AnimLen},
    entityField{"anim_elapsed", &game::Entity::AnimElapsed},
    entityField{"actor_ok", &game::Entity::ActorOK},
    entityField{"cast_at_me", &game::Entity::CastAtMe},
    entityField{"cast_dest_x", &game::Entity::CastDestX},
    entityField{"cast_dest_y", &game::Entity::CastDestY},
    entityField{"cast_dest_ok", &game::Entity::CastDestOK},
    entityField{"cast_radius", &game::Entity::CastRadius},
    entityField{"cast_radius_ok", &game::Entity::CastRadiusOK},
    entityField{"cast_skill", &game::Entity::CastSkill},
    entityField{"cast_skill_live", &game::Entity::CastSkillLive},
    entityField{"detailed", &game::Entity::Detailed},
    poiKindField{"poi_kind"},
    entityField{"remembered", &game::Entity::Remembered},
    entityField{"approximate", &game::Entity::Approximate},
};
constexpr int entityKeyCount = static_cast<int>(std::tuple_size_v<decltype(entityFields)>);
static_assert(entityKeyCount == 47);
// The keys alone, in order.
constexpr auto entityKeys = std::apply(
    [](const auto&... f) { return std::array<const char*, sizeof...(f)>{f.key...}; }, entityFields);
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
    pushFields(e, std::make_index_sequence<entityKeyCount>());
    lua_call(L, entityKeyCount, 1);
  }
  // Drops the builder, leaving the value on top of the stack as the only thing above it.
  void finish() {
    lua_replace(L, base + 1);
    lua_settop(L, base + 1);
  }

 private:
  template <std::size_t... I>
  void pushFields(const game::Entity& e, std::index_sequence<I...>) {
    (pushField(e, std::get<I>(entityFields)), ...);  // in the list's order
  }
  template <typename T>
  void pushField(const game::Entity& e, const entityField<T>& f) {
    const T& v = e.*f.of;
    if constexpr (std::is_same_v<T, std::string>) {
      lua_pushlstring(L, v.data(), v.size());
    } else if constexpr (std::is_same_v<T, bool>) {
      lua_pushboolean(L, v);
    } else {
      lua_pushnumber(L, static_cast<double>(v));
    }
  }
  void pushField(const game::Entity& e, const poiKindField&) {
    const int kind = static_cast<int>(poikind::Of(e));
    lua_pushvalue(L, base + 3 + (kind >= 0 && kind < poiKindCount ? kind : 0));
  }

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
