#include "runner/fake_state.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "runner/fixtures.h"

namespace larkbench {
namespace {

using skylark::game::Entity;

// A scripted game over its own flags, set on the given tick.
struct scripted {
  explicit scripted(Flags flags, std::int64_t tick = 1) : f(std::move(flags)), game(f) {
    game.tick = tick;
  }
  Flags f;
  fakeState game;
};

Flags with(void (*set)(Flags&)) {
  Flags f;
  set(f);
  return f;
}

std::vector<std::uint32_t> ids(const std::vector<Entity>& rows) {
  std::vector<std::uint32_t> out;
  for (const Entity& e : rows) out.push_back(e.ID);
  return out;
}

const Entity& byID(const std::vector<Entity>& rows, std::uint32_t id) {
  for (const Entity& e : rows) {
    if (e.ID == id) return e;
  }
  static const Entity none;
  ADD_FAILURE() << "no row " << id;
  return none;
}

TEST(FakeState, AreaAcrossAZoneChange) {
  scripted s(with([](Flags& f) { f.zoneAt = 5; }));
  const std::uint64_t want[] = {41450, 41450, 41450, 41450, 41450, 0, 0, 45803, 45803};
  for (std::int64_t t = 0; t <= 8; ++t) {
    s.game.tick = t;
    EXPECT_EQ(s.game.AreaID(), want[t]) << "tick " << t;
  }
  scripted never(Flags{}, 1000);
  EXPECT_EQ(never.game.AreaID(), 41450u);
}

TEST(FakeState, LifeUnderHits) {
  scripted s(with([](Flags& f) { f.hitEvery = 2; }));
  const struct {
    std::int64_t tick;
    std::int32_t life;
  } cases[] = {{0, 1000}, {1, 1000}, {2, 950}, {3, 950}, {4, 900}, {38, 50}, {40, 10},
               {1000, 10}, {std::numeric_limits<std::int64_t>::max(), 10}};
  for (const auto& c : cases) {
    s.game.tick = c.tick;
    auto [v, ok] = s.game.Vitals("life");
    EXPECT_TRUE(ok);
    EXPECT_EQ(v.Current, c.life) << "tick " << c.tick;
    EXPECT_EQ(v.Max, 1000);
  }
  scripted empty(with([](Flags& f) { f.life = 0, f.hitEvery = 5; }));
  EXPECT_EQ(empty.game.Vitals("life").first.Current, 10);
}

TEST(FakeState, Vitals) {
  scripted s(with([](Flags& f) { f.life = 95.59, f.mana = 12.34, f.shield = -1; }));
  const struct {
    const char* resource;
    std::int32_t current, max;
    bool ok;
  } cases[] = {{"life", 955, 1000, true}, {"mana", 123, 1000, true}, {"es", -10, 1000, false},
               {"Life", 0, 0, false},     {"", 0, 0, false}};
  for (const auto& c : cases) {
    auto [v, ok] = s.game.Vitals(c.resource);
    EXPECT_EQ(v.Current, c.current) << c.resource;
    EXPECT_EQ(v.Max, c.max) << c.resource;
    EXPECT_EQ(ok, c.ok) << c.resource;
  }
  const struct {
    double pct;
    std::int32_t want;
  } pcts[] = {{100, 1000}, {-0.19, -1}, {1e300, INT32_MAX}, {-1e300, INT32_MIN},
              {std::nan(""), 0}};
  for (const auto& c : pcts) EXPECT_EQ(pctOf(c.pct), c.want) << c.pct;
}

TEST(FakeState, NotOkFailsEveryRead) {
  scripted s(with([](Flags& f) { f.notOk = f.entities = f.buffs = f.stats = true; }));
  EXPECT_FALSE(s.game.OK());
  EXPECT_EQ(s.game.AreaID(), 0u);
  for (const char* r : {"life", "mana", "es"}) {
    auto [v, ok] = s.game.Vitals(r);
    EXPECT_FALSE(ok) << r;
    EXPECT_EQ(v.Current, 0) << r;
    EXPECT_EQ(v.Max, 0) << r;
  }
  EXPECT_FALSE(s.game.PlayerPos().ok);
  auto [belt, err] = s.game.Flasks();
  EXPECT_TRUE(belt.empty());
  ASSERT_TRUE(err);
  EXPECT_EQ(err->Message(),
            "the game state is scripted unreadable (--not-ok), so the belt walk fails as it would "
            "live");
  EXPECT_EQ(s.game.PanelOpen(), (std::pair<bool, bool>{false, false}));
  EXPECT_FALSE(s.game.Buffs().second);
  EXPECT_FALSE(s.game.Stats().second);
  EXPECT_FALSE(s.game.Progress().second);
  EXPECT_FALSE(s.game.Entities().second);
  EXPECT_FALSE(s.game.Landmarks().second);
  auto routes = s.game.Routes();
  EXPECT_FALSE(routes.ok);
  EXPECT_TRUE(routes.routes.empty());
  EXPECT_EQ(routes.note, "waiting for entities");
}

TEST(FakeState, PositionPanelAndBelt) {
  scripted plain(with([](Flags& f) { f.x = 123.25, f.y = -1e300; }));
  auto pos = plain.game.PlayerPos();
  EXPECT_TRUE(pos.ok);
  EXPECT_EQ(pos.x, 123.25f);
  EXPECT_EQ(pos.y, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(plain.game.PanelOpen(), (std::pair<bool, bool>{false, true}));
  auto [belt, err] = plain.game.Flasks();
  EXPECT_FALSE(err);
  ASSERT_EQ(belt.size(), 2u);
  EXPECT_EQ(belt[1].GridX, 1);
  EXPECT_EQ(belt[1].Kind, "mana");

  scripted hidden(with([](Flags& f) { f.posUnreadable = f.panelOpen = f.noFlasks = true; }));
  pos = hidden.game.PlayerPos();
  EXPECT_FALSE(pos.ok);
  EXPECT_EQ(pos.x, 0);
  EXPECT_EQ(hidden.game.PanelOpen(), (std::pair<bool, bool>{true, true}));
  auto [none, noErr] = hidden.game.Flasks();
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(noErr);

  scripted unknown(with([](Flags& f) { f.panelOpen = f.panelUnknown = true; }));
  EXPECT_EQ(unknown.game.PanelOpen(), (std::pair<bool, bool>{false, false}));
}

TEST(FakeState, Buffs) {
  scripted s(with([](Flags& f) { f.buffs = true; }));
  const struct {
    std::int64_t tick;
    bool flask;
    float left;
  } cases[] = {{0, true, 3},    {1, true, 2.95f}, {59, true, 0.05f}, {60, false, 0},
               {99, false, 0},  {100, true, 3},   {159, true, 0.05f}, {160, false, 0}};
  for (const auto& c : cases) {
    s.game.tick = c.tick;
    auto [buffs, ok] = s.game.Buffs();
    ASSERT_TRUE(ok);
    ASSERT_EQ(buffs.size(), c.flask ? 3u : 2u) << "tick " << c.tick;
    EXPECT_EQ(buffs[0].Name, "player_aura_grace");
    EXPECT_TRUE(buffs[0].Permanent);
    EXPECT_EQ(buffs[0].Def, 720897u);
    EXPECT_EQ(buffs[1].Name, "frenzy_charge");
    EXPECT_EQ(buffs[1].Charges, 3);
    EXPECT_EQ(buffs[1].TimeLeft, 8);
    EXPECT_EQ(buffs[1].TotalTime, 10);
    if (c.flask) {
      EXPECT_EQ(buffs[2].Name, "flask_effect_life_recovery");
      EXPECT_EQ(buffs[2].TimeLeft, c.left) << "tick " << c.tick;
      EXPECT_EQ(buffs[2].TotalTime, 3);
      EXPECT_EQ(buffs[2].Def, 720899u);
    }
  }
  scripted off{Flags{}};
  auto [noBuffs, readable] = off.game.Buffs();
  EXPECT_TRUE(noBuffs.empty());
  EXPECT_TRUE(readable);
  scripted unknown(with([](Flags& f) { f.buffs = f.buffsUnknown = true; }));
  auto [none, ok] = unknown.game.Buffs();
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(ok);
}

TEST(FakeState, Sheet) {
  scripted off{Flags{}};
  EXPECT_FALSE(off.game.Stats().second);
  scripted s(with([](Flags& f) { f.stats = true; }));
  auto [sheet, ok] = s.game.Stats();
  ASSERT_TRUE(ok);
  EXPECT_EQ(sheet.HPMax, 2450);
  EXPECT_EQ(sheet.Dex, 231);
  EXPECT_FALSE(sheet.EvasionOK);
  EXPECT_EQ(sheet.SpiritReserved, 60);
  EXPECT_EQ(sheet.FireRes, -7);
  EXPECT_TRUE(sheet.ResOK);
  EXPECT_EQ(sheet.MoveSpeedPct, 118);
  EXPECT_EQ(sheet.ItemQuantity, 21);
  EXPECT_TRUE(sheet.Fresh);
}

TEST(FakeState, Progress) {
  const struct {
    int level;
    bool ok;
    std::int64_t levelXP, nextXP;
  } cases[] = {{92, true, 2268549086, 2455921256}, {1, true, 0, 525},  {99, true, 3932818530, 4250334444},
               {100, true, 4250334444, 0},         {0, false, 0, 0},   {-3, false, 0, 0}};
  for (const auto& c : cases) {
    Flags f;
    f.level = c.level;
    scripted s(f);
    auto [p, ok] = s.game.Progress();
    EXPECT_EQ(ok, c.ok) << c.level;
    EXPECT_EQ(p.LevelXP, c.levelXP) << c.level;
    EXPECT_EQ(p.NextXP, c.nextXP) << c.level;
    if (c.ok) {
      EXPECT_EQ(p.Level, c.level);
      EXPECT_EQ(p.XP, 2350000000);
      EXPECT_EQ(p.LevelMax, 100);
    } else {
      EXPECT_EQ(p.Level, 0);
      EXPECT_EQ(p.XP, 0);
    }
  }
}

TEST(FakeState, EntityRows) {
  scripted off{Flags{}};
  EXPECT_EQ(off.game.Entities().second, false);

  scripted s(with([](Flags& f) { f.entities = true, f.x = 500, f.y = -200; }));
  auto [rows, ok] = s.game.Entities();
  ASSERT_TRUE(ok);
  EXPECT_EQ(ids(rows), (std::vector<std::uint32_t>{1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 20, 21, 16}));
  const struct {
    std::uint32_t id;
    float x, y, dist;
    const char* cls;
    const char* path;
    const char* rarity;
    bool monster, alive, hostile, lifeOK, actorOK, moving;
  } want[] = {
      {1, 600, -100, 141.42136f, "Monster", "Metadata/Monsters/Fixture/Fixturenormal", "normal",
       true, true, true, true, true, true},
      {2, 200, 50, 390.51248f, "Monster", "Metadata/Monsters/Fixture/Fixturenormal", "normal", true,
       true, true, true, true, false},
      {4, 800, -200, 300, "Monster", "Metadata/Monsters/Fixture/Fixturerare", "rare", true, true,
       true, true, true, true},
      {10, 80, -320, 436.80658f, "Waypoint", "Metadata/MiscellaneousObjects/Waypoint", "", false,
       false, false, false, false, false},
      {15, 880, 180, 537.40118f, "Expedition",
       "Metadata/Monsters/LeagueExpeditionNew/ExpeditionBeast", "", false, true, true, true, false,
       false},
      {16, 240, -460, 367.69553f, "", "Metadata/Monsters/MonsterMods/MonsterAuraPhysicalThorns1",
       "", false, false, false, false, false, false},
  };
  for (const auto& w : want) {
    const Entity& e = byID(rows, w.id);
    EXPECT_EQ(e.Addr, 4096u + w.id) << w.id;
    EXPECT_EQ(e.X, w.x) << w.id;
    EXPECT_EQ(e.Y, w.y) << w.id;
    EXPECT_EQ(e.Z, 0) << w.id;
    EXPECT_FLOAT_EQ(e.Dist, w.dist) << w.id;
    EXPECT_EQ(e.Class, w.cls) << w.id;
    EXPECT_EQ(e.Path, w.path) << w.id;
    EXPECT_EQ(e.Rarity, w.rarity) << w.id;
    EXPECT_EQ(e.IsMonster, w.monster) << w.id;
    EXPECT_EQ(e.Alive, w.alive) << w.id;
    EXPECT_EQ(e.Hostile, w.hostile) << w.id;
    EXPECT_EQ(e.LifeOK, w.lifeOK) << w.id;
    EXPECT_EQ(e.ActorOK, w.actorOK) << w.id;
    EXPECT_EQ(e.Moving, w.moving) << w.id;
    EXPECT_EQ(e.AnimID, -1) << w.id;
    EXPECT_TRUE(e.Detailed) << w.id;
  }
  const Entity& rare = byID(rows, 4);
  EXPECT_TRUE(rare.IsNamed);
  EXPECT_EQ(rare.Name, "Ulmarch, the Fixture Warden");
  EXPECT_EQ(rare.HP, 4200);
  EXPECT_EQ(rare.ESMax, 1500);
  EXPECT_EQ(rare.CastSkill, "Fixture Slam");
  EXPECT_TRUE(rare.CastRadiusOK);
  EXPECT_FALSE(rare.UsingAbility);
  EXPECT_EQ(rare.CastSkillLive, "");
  EXPECT_EQ(byID(rows, 2).ES, 40);
  EXPECT_EQ(byID(rows, 15).HP, 90);
  EXPECT_TRUE(byID(rows, 20).Asleep);
  EXPECT_TRUE(byID(rows, 21).Asleep);
  EXPECT_FALSE(byID(rows, 3).BearingOK);  // no movement without --movement
}

TEST(FakeState, RulesAndHiddenRows) {
  const struct {
    bool rules, hide;
    std::vector<std::uint32_t> want;
  } cases[] = {
      {false, false, {1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 20, 21, 16}},
      {true, false, {1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 20, 21}},
      {false, true, {1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16}},
      {true, true, {1, 2, 3, 4, 10, 11, 12, 13, 14, 15}},
  };
  for (const auto& c : cases) {
    Flags f;
    f.entities = true;
    f.entityRules = c.rules;
    f.hideHidden = c.hide;
    scripted s(f);
    auto [rows, ok] = s.game.Entities();
    EXPECT_EQ(ids(rows), c.want) << c.rules << c.hide;
    // The landmarks are the same five rows and the two map-layout rows whatever is dropped.
    auto [marks, marksOK] = s.game.Landmarks();
    EXPECT_TRUE(marksOK);
    EXPECT_EQ(ids(marks), (std::vector<std::uint32_t>{10, 11, 12, 13, 14, 0, 1}));
  }
}

TEST(FakeState, Landmarks) {
  scripted s(with([](Flags& f) { f.entities = true, f.x = 500, f.y = -200; }));
  auto [marks, ok] = s.game.Landmarks();
  ASSERT_TRUE(ok);
  ASSERT_EQ(marks.size(), 7u);
  EXPECT_EQ(marks[0].Class, "Waypoint");
  EXPECT_EQ(marks[4].Class, "Stash");
  const struct {
    std::uint64_t addr;
    std::uint32_t id;
    const char* cls;
    const char* path;
    const char* name;
    float x, y, dist;
  } layout[] = {
      {0x4000000000000000ULL, 0, "MapTravel", "MapLayout/fixture_exit", "way onward (map layout)",
       2800, -1350, 2571.4783f},
      {0x4000000000000001ULL, 1, "MapArena", "MapLayout/fixture_arena", "arena (map layout)", -1100,
       1700, 2483.9485f},
  };
  for (int i = 0; i < 2; ++i) {
    const Entity& e = marks[5 + i];
    EXPECT_EQ(e.Addr, layout[i].addr);
    EXPECT_EQ(e.ID, layout[i].id);
    EXPECT_EQ(e.Class, layout[i].cls);
    EXPECT_EQ(e.Path, layout[i].path);
    EXPECT_EQ(e.Name, layout[i].name);
    EXPECT_EQ(e.X, layout[i].x);
    EXPECT_EQ(e.Y, layout[i].y);
    EXPECT_FLOAT_EQ(e.Dist, layout[i].dist);
    EXPECT_TRUE(e.Approximate);
    EXPECT_EQ(e.AnimID, -1);
    EXPECT_FALSE(e.Detailed);
  }
  scripted off{Flags{}};
  EXPECT_FALSE(off.game.Landmarks().second);
}

TEST(FakeState, Routes) {
  scripted s(with([](Flags& f) { f.entities = true, f.x = 500, f.y = -200; }));
  auto answer = s.game.Routes();
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.note, "");
  ASSERT_EQ(answer.routes.size(), 2u);
  EXPECT_EQ(answer.routes[0].Kind, "travel");
  EXPECT_EQ(answer.routes[0].Pts, (std::vector<double>{500, -200, 374, -224, 290, -272, 164, -302,
                                                       80, -320}));
  EXPECT_NEAR(answer.routes[0].Length, 440.4416, 1e-4);
  EXPECT_EQ(answer.routes[1].Kind, "chests");
  EXPECT_EQ(answer.routes[1].Pts.back(), -580);
  EXPECT_NEAR(answer.routes[1].Length, 469.6267, 1e-4);

  scripted off{Flags{}};
  auto none = off.game.Routes();
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.note, "waiting for entities");
}

// Which ticks in [1, last] the rare casts on.
std::vector<std::int64_t> castTicksOf(const Flags& f, std::int64_t last) {
  std::vector<std::int64_t> out;
  scripted s(f);
  for (std::int64_t t = 1; t <= last; ++t) {
    s.game.tick = t;
    if (byID(s.game.Entities().first, 4).UsingAbility) out.push_back(t);
  }
  return out;
}

TEST(FakeState, CastWindow) {
  const struct {
    int at, every;
    double len;
    std::vector<std::int64_t> want;
  } cases[] = {
      {3, 0, 0.1, {3, 4}},
      {3, 10, 0.1, {3, 4, 13, 14, 23, 24}},
      {3, 0, 0, {3}},
      {3, 10, -1, {3, 13, 23}},
      {3, 0, std::nan(""), {3}},
      {5, 0, 0.12, {5, 6, 7}},  // rounded up to the next tick
      {2, 3, 1.8, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
      {0, 10, 0.1, {}},
      {30, 0, 0.1, {}},
  };
  for (const auto& c : cases) {
    Flags f;
    f.entities = true;
    f.abilityAt = c.at;
    f.abilityEvery = c.every;
    f.animLen = c.len;
    EXPECT_EQ(castTicksOf(f, 25), c.want) << c.at << " " << c.every << " " << c.len;
  }
}

TEST(FakeState, CastFieldsAndMovement) {
  Flags f;
  f.entities = f.movement = true;
  f.abilityAt = 3;
  f.animLen = 0.1;
  f.x = 500;
  f.y = -200;
  scripted s(f, 4);
  auto rows = s.game.Entities().first;
  const Entity& rare = byID(rows, 4);
  EXPECT_TRUE(rare.UsingAbility);
  EXPECT_FALSE(rare.Moving);
  EXPECT_EQ(rare.AnimID, 4242);
  EXPECT_EQ(rare.AnimLen, 0.1f);
  EXPECT_EQ(rare.AnimElapsed, 0.05f);
  EXPECT_TRUE(rare.CastAtMe);
  EXPECT_EQ(rare.CastDestX, 530);
  EXPECT_EQ(rare.CastDestY, -200);
  EXPECT_TRUE(rare.CastDestOK);
  EXPECT_EQ(rare.CastSkillLive, "Fixture Overhead Smash");
  // Standing to cast, the rare has a facing but no destination.
  EXPECT_EQ(rare.Bearing, 2.4f);
  EXPECT_TRUE(rare.BearingOK);
  EXPECT_TRUE(rare.MoveOK);
  EXPECT_FALSE(rare.DestOK);
  EXPECT_EQ(rare.MoveSpeed, 0);

  const struct {
    std::uint32_t id;
    float bearing;
    bool dest;
    float destX, destY, speed;
  } moves[] = {
      {1, 3.1415927f, true, 520, -180, 11},
      {2, 0.5f, false, 0, 0, 0},
      {3, 0.3f, true, 1320, -860, 11},
  };
  for (const auto& m : moves) {
    const Entity& e = byID(rows, m.id);
    EXPECT_EQ(e.Bearing, m.bearing) << m.id;
    EXPECT_TRUE(e.BearingOK) << m.id;
    EXPECT_TRUE(e.MoveOK) << m.id;
    EXPECT_EQ(e.DestOK, m.dest) << m.id;
    EXPECT_EQ(e.DestX, m.destX) << m.id;
    EXPECT_EQ(e.DestY, m.destY) << m.id;
    EXPECT_EQ(e.MoveSpeed, m.speed) << m.id;
  }
  EXPECT_FALSE(byID(rows, 10).BearingOK);

  // After the cast the rare walks again.
  s.game.tick = 5;
  rows = s.game.Entities().first;
  EXPECT_FALSE(byID(rows, 4).UsingAbility);
  EXPECT_EQ(byID(rows, 4).AnimID, -1);
  EXPECT_EQ(byID(rows, 4).DestX, 750);
  EXPECT_EQ(byID(rows, 4).DestY, -190);
}

TEST(FakeState, Damage) {
  Flags f;
  f.entities = true;
  f.damage = 50;
  const struct {
    std::int64_t tick;
    std::int32_t normal, rare;
  } cases[] = {{0, 120, 4200}, {1, 70, 4150}, {2, 20, 4100}, {3, 0, 4050}, {84, 0, 0},
               {std::numeric_limits<std::int64_t>::max(), 0, 0}};
  for (const auto& c : cases) {
    scripted s(f, c.tick);
    auto rows = s.game.Entities().first;
    for (std::uint32_t id : {1u, 2u, 3u, 20u, 21u}) {
      EXPECT_EQ(byID(rows, id).HP, c.normal) << "row " << id << " tick " << c.tick;
      EXPECT_TRUE(byID(rows, id).Alive);
    }
    EXPECT_EQ(byID(rows, 4).HP, c.rare) << "tick " << c.tick;
    EXPECT_EQ(byID(rows, 15).HP, 90);  // hostile with life, but not a monster
  }
  f.damage = std::numeric_limits<int>::max();
  scripted huge(f, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(byID(huge.game.Entities().first, 4).HP, 0);
}

TEST(CastTicks, MultiplesOfTheTickAreExact) {
  int longerFrom32Bits = 0;
  for (int k = 1; k <= 199; ++k) {
    const double len = k / 20.0;  // the double the text of k × 0.05 reads as
    EXPECT_EQ(castTicks(len), k) << len;
    longerFrom32Bits += castTicks(static_cast<float>(len)) == k + 1;
  }
  // Why the flag's own value is used and not the record's 32-bit AnimLen.
  EXPECT_EQ(longerFrom32Bits, 82);
}

TEST(CastTicks, OtherLengths) {
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  const struct {
    double len;
    std::int64_t want;
  } cases[] = {
      {0, 1},           {-1, 1},        {std::nan(""), 1}, {1e-300, 1}, {0.05, 1},
      {0.0500001, 2},   {0.12, 3},      {1.8, 36},         {1.81, 37},  {1e6, 20000000},
      {1e300, most},    {INFINITY, most},
  };
  for (const auto& c : cases) EXPECT_EQ(castTicks(c.len), c.want) << c.len;
}

TEST(Narrow, BeyondTheFloatRange) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float most = std::numeric_limits<float>::max();
  const struct {
    double in;
    float want;
  } cases[] = {{1.5, 1.5f}, {most, most}, {0x1.fffffefp127, most}, {0x1.ffffffp127, inf},
               {1e300, inf}, {-1e300, -inf}, {INFINITY, inf}};
  for (const auto& c : cases) EXPECT_EQ(narrow(c.in), c.want) << c.in;
  EXPECT_TRUE(std::isnan(narrow(std::nan(""))));
}

}  // namespace
}  // namespace larkbench
