#include "plugin/api_entities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "base/format.h"
#include "plugin/game_fixture_test.h"

namespace skylark::plugin {
namespace {

using game::Entity;
using testing::GameFixture;
using testing::monster;

// Every entity record key but poi_kind, with the field it shows.
using fieldRef = std::variant<bool Entity::*, float Entity::*, std::int32_t Entity::*,
                              std::uint32_t Entity::*, std::uint64_t Entity::*,
                              std::string Entity::*>;
const std::vector<std::pair<const char*, fieldRef>>& recordFields() {
  static const std::vector<std::pair<const char*, fieldRef>> fields = {
      {"addr", &Entity::Addr},
      {"path", &Entity::Path},
      {"x", &Entity::X},
      {"y", &Entity::Y},
      {"rarity", &Entity::Rarity},
      {"alive", &Entity::Alive},
      {"is_monster", &Entity::IsMonster},
      {"id", &Entity::ID},
      {"class", &Entity::Class},
      {"z", &Entity::Z},
      {"dist", &Entity::Dist},
      {"hostile", &Entity::Hostile},
      {"is_named", &Entity::IsNamed},
      {"name", &Entity::Name},
      {"asleep", &Entity::Asleep},
      {"targetable", &Entity::Targetable},
      {"targetable_ok", &Entity::TargetableOK},
      {"hp", &Entity::HP},
      {"hp_max", &Entity::HPMax},
      {"es", &Entity::ES},
      {"es_max", &Entity::ESMax},
      {"life_ok", &Entity::LifeOK},
      {"using_ability", &Entity::UsingAbility},
      {"is_moving", &Entity::Moving},
      {"bearing", &Entity::Bearing},
      {"bearing_ok", &Entity::BearingOK},
      {"dest_x", &Entity::DestX},
      {"dest_y", &Entity::DestY},
      {"dest_ok", &Entity::DestOK},
      {"move_speed", &Entity::MoveSpeed},
      {"move_ok", &Entity::MoveOK},
      {"anim_id", &Entity::AnimID},
      {"anim_len", &Entity::AnimLen},
      {"anim_elapsed", &Entity::AnimElapsed},
      {"actor_ok", &Entity::ActorOK},
      {"cast_at_me", &Entity::CastAtMe},
      {"cast_dest_x", &Entity::CastDestX},
      {"cast_dest_y", &Entity::CastDestY},
      {"cast_dest_ok", &Entity::CastDestOK},
      {"cast_radius", &Entity::CastRadius},
      {"cast_radius_ok", &Entity::CastRadiusOK},
      {"cast_skill", &Entity::CastSkill},
      {"cast_skill_live", &Entity::CastSkillLive},
      {"detailed", &Entity::Detailed},
      {"remembered", &Entity::Remembered},
      {"approximate", &Entity::Approximate},
  };
  return fields;
}

// Row r of a set whose every field differs from every other: field i holds a number made of i
// and r, a text naming both, or bit r of i + 1, so that across six rows no two booleans agree
// throughout.
constexpr int distinctRows = 6;
Entity distinctRow(int r) {
  Entity e;
  int i = 0;
  for (const auto& [key, ref] : recordFields()) {
    ++i;
    const int n = i * 10 + r;
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(e.*member)>;
          if constexpr (std::is_same_v<T, bool>) {
            e.*member = ((i + 1) >> r) & 1;
          } else if constexpr (std::is_same_v<T, std::string>) {
            e.*member = base::Sprintf("%s%d", key, r);
          } else if constexpr (std::is_same_v<T, float>) {
            e.*member = static_cast<float>(n) + 0.5f;
          } else {
            e.*member = static_cast<T>(n);
          }
        },
        ref);
  }
  return e;
}

// A number as Lua's tostring writes it.
std::string luaNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14g", v);
  return buf;
}

// What the record of e must hold, as sorted "key=value" texts.
std::string wantRecord(const Entity& e, const std::string& poiKind) {
  std::vector<std::string> kv = {"poi_kind=" + poiKind};
  for (const auto& [key, ref] : recordFields()) {
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(e.*member)>;
          std::string v;
          if constexpr (std::is_same_v<T, bool>) v = e.*member ? "true" : "false";
          else if constexpr (std::is_same_v<T, std::string>) v = e.*member;
          else v = luaNumber(static_cast<double>(e.*member));
          kv.push_back(std::string(key) + "=" + v);
        },
        ref);
  }
  std::sort(kv.begin(), kv.end());
  std::string out = std::to_string(kv.size());
  for (const std::string& s : kv) out += " " + s;
  return out;
}

// A Lua expression's record as its key count and sorted "key=value" texts (a table value reads
// "table").
std::string dumpRecord(const std::string& expr) {
  return "local t = " + expr +
         " local kv = {} for k, v in pairs(t) do "
         "kv[#kv + 1] = k .. '=' .. (type(v) == 'table' and 'table' or tostring(v)) end "
         "table.sort(kv) return #kv .. ' ' .. table.concat(kv, ' ')";
}

class EntitiesApi : public GameFixture {};

TEST_F(EntitiesApi, RecordsHoldEveryKeyWithItsOwnField) {
  for (int r = 0; r < distinctRows; ++r) game.entities.push_back(distinctRow(r));
  game.entitiesOK = true;
  startGame();
  EXPECT_EQ(lua("return entities.available(), entities.count(), #entities.all(), "
                "select('#', entities.all())"),
            "true 6 6 1");
  for (int r = 0; r < distinctRows; ++r) {
    EXPECT_EQ(lua(dumpRecord(base::Sprintf("entities.all()[%d]", r + 1))),
              wantRecord(game.entities[r], ""))
        << "row " << r;
  }
  // nearest and landmarks build the same record.
  EXPECT_EQ(lua(dumpRecord("entities.nearest()")), wantRecord(game.entities[0], ""));
  // Fresh tables on every call.
  EXPECT_EQ(lua("local a = entities.all() a[1].hp = -1 return entities.all()[1].hp, "
                "entities.all()[1] ~= entities.all()[1]"),
            "180 true");
}

TEST_F(EntitiesApi, LandmarksAndTheirFlag) {
  Entity w;
  w.Addr = 4106;
  w.Class = "Waypoint";
  w.Path = "Metadata/MiscellaneousObjects/Waypoint";
  w.AnimID = -1;
  Options o = gameOptions();
  bool ok = true;
  o.Landmarks = [&](float, float, bool) { return std::pair(std::vector<Entity>{w, w}, ok); };
  startWith(o);
  EXPECT_EQ(lua("local l, ok = entities.landmarks() return #l, ok, l[2].addr, l[2].poi_kind, "
                "l[2].anim_id"),
            "2 true 4106 travel -1");
  EXPECT_EQ(lua(dumpRecord("entities.landmarks()[1]")), wantRecord(w, "travel"));
  ok = false;
  host->Step();
  EXPECT_EQ(lua("local l, ok = entities.landmarks() return #l, ok"), "2 false");
}

TEST_F(EntitiesApi, LandmarkKinds) {
  struct {
    const char* cls;
    const char* path;
    bool isMonster;
    const char* want;
  } cases[] = {
      {"Waypoint", "Metadata/MiscellaneousObjects/Waypoint", false, "travel"},
      {"Waypoint", "Metadata/MiscellaneousObjects/Waypoint", true, ""},
      {"Waypoint", "Metadata/Monsters/Waypoint", false, ""},
      {"Expedition", "Metadata/Monsters/LeagueExpeditionNew/ExpeditionBeast", false, ""},
      {"Expedition", "Metadata/Terrain/Expedition", false, "encounters"},
      {"Strongbox", "Metadata/Chests/StrongBoxes/Arcanist", false, "chests"},
      {"QuestObject", "Metadata/Terrain/Act1/Objects/Lever", false, "quest"},
      {"Stash", "Metadata/MiscellaneousObjects/Stash", false, "utility"},
      {"MapArena", "MapLayout/fixture_arena", false, "encounters"},
      {"waypoint", "Metadata/MiscellaneousObjects/Waypoint", false, ""},
      {"", "Metadata/MiscellaneousObjects/Waypoint", false, ""},
  };
  for (const auto& c : cases) {
    Entity e;
    e.Class = c.cls;
    e.Path = c.path;
    e.IsMonster = c.isMonster;
    game.entities.push_back(e);
  }
  game.entitiesOK = true;
  startGame();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(lua(base::Sprintf("return entities.all()[%d].poi_kind", i + 1)), cases[i].want)
        << cases[i].cls << " " << cases[i].path;
  }
}

TEST_F(EntitiesApi, NearestFilters) {
  auto row = [](std::uint64_t addr, const char* rarity, float dist, bool hostile, bool alive) {
    Entity e;
    e.Addr = addr;
    e.Rarity = rarity;
    e.Dist = dist;
    e.Hostile = hostile;
    e.Alive = alive;
    return e;
  };
  game.entities = {
      row(1, "normal", 500, true, true), row(2, "magic", 200, false, true),
      row(3, "rare", 300, true, false),  row(4, "", 100, false, false),
      row(5, "unique", 900, true, true), row(6, "rare", 300, true, true),
  };
  game.entitiesOK = true;
  startGame();
  struct {
    const char* filter;
    const char* want;  // the nearest row's addr, or nil
  } cases[] = {
      {"", "4"},
      {"nil", "4"},
      {"{}", "4"},
      {"{hostile = true}", "3"},  // 3 and 6 tie at 300: the earlier row wins
      {"{hostile = true, alive = true}", "6"},
      {"{alive = 1}", "2"},            // truthiness
      {"{hostile = false}", "4"},      // false restricts nothing
      {"{min_rarity = 'rare'}", "3"},  // skips normal, magic and no rarity
      {"{min_rarity = 'unique'}", "5"},
      {"{min_rarity = 'Rare'}", "4"},  // unknown text: ranks 0, filters nothing
      {"{min_rarity = 3}", "4"},       // a number is read as its text
      {"{min_rarity = true}", "4"},    // anything else is empty
      {"{min_rarity = string.rep('rare', 100000)}", "4"},
      {"{max_dist = 0}", "4"},
      {"{max_dist = -5}", "4"},
      {"{max_dist = 0/0}", "4"},
      {"{max_dist = 'abc'}", "4"},
      {"{max_dist = {}}", "4"},
      {"{max_dist = 100}", "4"},  // the boundary passes
      {"{max_dist = 99}", "nil"},
      {"{max_dist = '300', min_rarity = 'magic'}", "2"},
      {"{max_dist = ' 0x1F4 ', min_rarity = 'rare'}", "3"},
      {"{max_dist = 250, hostile = true}", "nil"},
      // Read raw: an __index table lends nothing.
      {"setmetatable({}, {__index = {hostile = true, min_rarity = 'unique'}})", "4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lua(std::string("local e = entities.nearest(") + c.filter + ") return e and e.addr"),
              c.want)
        << c.filter;
  }
  EXPECT_EQ(lua("entities.nearest(5)"),
            "error: test:1: bad argument #1 to 'nearest' (table expected, got number)");
  EXPECT_EQ(lua("entities.nearest('hostile')"),
            "error: test:1: bad argument #1 to 'nearest' (table expected, got string)");
}

TEST_F(EntitiesApi, NothingReadable) {
  game.entities = {monster(1, 0, 0, 10)};  // left by the source beside a false flag
  Options o = gameOptions();
  o.EntityRadius = 3000;
  startWith(o);
  EXPECT_EQ(lua("local p, ok = entities.packs(300) "
                "return entities.available(), entities.count(), entities.radius(), #p, ok"),
            "false 1 3000 1 false");
  game.entities.clear();
  host->Step();
  EXPECT_EQ(lua("local p, ok = entities.packs(300) local l, lok = entities.landmarks() "
                "return entities.count(), #entities.all(), entities.nearest(), #p, ok, #l, lok"),
            "0 0 nil 0 false 0 false");
}

TEST_F(EntitiesApi, Routes) {
  Options o = gameOptions();
  Options::RoutesAnswer answer{{{"travel", {0, 0, 3, 4, 3, 4}, 5},
                                {"chests", {7, 8}, 0},
                                {"quest", {}, 0},
                                {"utility", {1, 2, 3, 4, 5}, 2.8}},
                               "",
                               true};
  o.Routes = [&] { return answer; };
  startWith(o);
  EXPECT_EQ(lua("local r, ok = routes.all() return #r, ok, routes.available(), routes.status()"),
            "4 true true ");
  const std::string route =
      "local r = routes.all()[%d] local n = 0 for _ in pairs(r) do n = n + 1 end "
      "return n, r.kind, r.length, table.concat(r.points, ','), r.target_x, r.target_y";
  EXPECT_EQ(lua(base::Sprintf(route, 1)), "5 travel 5 0,0,3,4,3,4 3 4");
  EXPECT_EQ(lua(base::Sprintf(route, 2)), "5 chests 0 7,8 7 8");
  EXPECT_EQ(lua(base::Sprintf(route, 3)), "5 quest 0  0 0");
  // A trailing odd number is no point: the target is the last whole one.
  EXPECT_EQ(lua(base::Sprintf(route, 4)), "5 utility 2.8 1,2,3,4,5 3 4");

  answer = {{}, "waiting for entities", false};
  host->Step();
  EXPECT_EQ(lua("local r, ok = routes.all() return #r, ok, routes.available(), routes.status()"),
            "0 false false waiting for entities");
}

TEST_F(EntitiesApi, PackRecords) {
  Entity a = monster(30, 0, 0, 400), b = monster(10, 100, 0, 300), c = monster(20, 200, 0, 500);
  a.Rarity = "normal";
  b.Rarity = "rare";
  b.IsNamed = true;
  b.HP = 40;
  b.HPMax = 50;
  b.ES = 5;
  b.ESMax = 6;
  b.UsingAbility = true;
  c.Rarity = "rare";
  c.LifeOK = false;  // counts, adds no life
  c.HP = 1000;
  game.entities = {a, b, c, monster(40, 5000, 0, 4800)};
  game.entitiesOK = true;
  startGame();
  EXPECT_EQ(lua("local p, ok = entities.packs(100) return #p, ok"), "2 true");
  EXPECT_EQ(lua(dumpRecord("(entities.packs(100))[1]")),
            "16 casting=1 count=3 es=5 es_max=6 hp=40 hp_max=50 max_x=200 max_y=0 "
            "members=table min_x=0 min_y=0 named=true nearest_dist=300 rarest=rare x=100 y=0");
  EXPECT_EQ(lua("local p = entities.packs(100) return table.concat(p[1].members, ','), "
                "p[2].count, p[2].rarest, p[2].nearest_dist"),
            "10,20,30 1  4800");
  // Just below the step the chain falls apart; a text reads as its number.
  EXPECT_EQ(lua("return #entities.packs(99.9), #entities.packs('100')"), "4 2");
}

TEST_F(EntitiesApi, PackRadiusChecks) {
  game.entities = {monster(1, 0, 0, 10), monster(2, 0, 0, 10), monster(3, 1e30f, -1e30f, 20)};
  game.entitiesOK = true;
  startGame();
  struct {
    const char* radius;
    const char* want;
  } cases[] = {
      {"0", "3"},
      {"-5", "3"},
      {"-1e308", "3"},
      {"1e-300", "2"},  // cells saturate; the two on one spot are within any radius
      {"1e300", "1"},   // one cell holds everything
      {"2^63", "2"},    // the far one is beyond it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lua(std::string("return #entities.packs(") + c.radius + ")"), c.want) << c.radius;
  }
  const std::string finite =
      "error: test:1: bad argument #1 to 'packs' (radius must be a finite number of world units "
      "(0 or less groups nothing))";
  for (const char* bad : {"0/0", "1/0", "-1/0", "'nan'", "'inf'", "'-inf'"}) {
    EXPECT_EQ(lua(std::string("entities.packs(") + bad + ")"), finite) << bad;
  }
  EXPECT_EQ(lua("entities.packs()"),
            "error: test:1: bad argument #1 to 'packs' (number expected, got no value)");
  EXPECT_EQ(lua("entities.packs('300m')"),
            "error: test:1: bad argument #1 to 'packs' (number expected, got string)");
}

// The memo lives for one snapshot: a radius asked again in the next pass sees the new rows.
TEST_F(EntitiesApi, PacksFollowTheSnapshot) {
  game.entities = {monster(1, 0, 0, 10), monster(2, 50, 0, 10)};
  game.entitiesOK = true;
  startGame();
  EXPECT_EQ(lua("return #entities.packs(60), #entities.packs(60)"), "1 1");
  game.entities[1].X = 500;
  EXPECT_EQ(lua("return #entities.packs(60)"), "1");  // the snapshot has not changed
  host->Step();
  EXPECT_EQ(lua("return #entities.packs(60)"), "2");
}

}  // namespace
}  // namespace skylark::plugin
