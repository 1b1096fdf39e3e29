#include "runner/fake_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "runner/experience_table.h"
#include "runner/fixtures.h"

namespace larkbench {
namespace {

using game::Entity;

// A scripted game over its own flags, set on the given tick.
struct scripted {
  explicit scripted(Flags flags, std::int64_t tick = 1) : f(std::move(flags)), state(f) {
    state.tick = tick;
  }
  Flags f;
  fakeState state;
};

Flags with(void (*set)(Flags&)) {
  Flags f;
  set(f);
  return f;
}

std::vector<std::string> paths(const std::vector<game::Flask>& belt) {
  std::vector<std::string> out;
  for (const game::Flask& f : belt) out.push_back(f.Path);
  return out;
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
  const std::uint64_t start = startAreaID, portal = portalAreaID;
  const std::uint64_t want[] = {start, start, start, start, start, 0, 0, portal, portal};
  for (std::int64_t t = 0; t <= 8; ++t) {
    s.state.tick = t;
    EXPECT_EQ(s.state.AreaID(), want[t]) << "tick " << t;
  }
  scripted never(Flags{}, 1000);
  EXPECT_EQ(never.state.AreaID(), startAreaID);
}

TEST(FakeState, LifeUnderHits) {
  scripted s(with([](Flags& f) { f.hitEvery = 2; }));
  const struct {
    std::int64_t tick;
    std::int32_t life;
  } cases[] = {{0, 1000}, {1, 1000}, {2, 950}, {3, 950}, {4, 900}, {38, 50}, {40, 10},
               {1000, 10}, {std::numeric_limits<std::int64_t>::max(), 10}};
  for (const auto& c : cases) {
    s.state.tick = c.tick;
    auto [v, ok] = s.state.Vitals("life");
    EXPECT_TRUE(ok);
    EXPECT_EQ(v.Current, c.life) << "tick " << c.tick;
    EXPECT_EQ(v.Max, 1000);
  }
  scripted empty(with([](Flags& f) { f.life = 0, f.hitEvery = 5; }));
  EXPECT_EQ(empty.state.Vitals("life").first.Current, 10);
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
    auto [v, ok] = s.state.Vitals(c.resource);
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
  EXPECT_FALSE(s.state.OK());
  EXPECT_EQ(s.state.AreaID(), 0u);
  for (const char* r : {"life", "mana", "es"}) {
    auto [v, ok] = s.state.Vitals(r);
    EXPECT_FALSE(ok) << r;
    EXPECT_EQ(v.Current, 0) << r;
    EXPECT_EQ(v.Max, 0) << r;
  }
  EXPECT_FALSE(s.state.PlayerPos().ok);
  auto [belt, err] = s.state.Flasks();
  EXPECT_TRUE(belt.empty());
  ASSERT_TRUE(err);
  EXPECT_EQ(err->Message(),
            "the game state is scripted unreadable (--not-ok), so the belt walk fails as it would "
            "live");
  EXPECT_EQ(s.state.PanelOpen(), (std::pair<bool, bool>{false, false}));
  EXPECT_FALSE(s.state.Buffs().second);
  EXPECT_FALSE(s.state.Stats().second);
  EXPECT_FALSE(s.state.Progress().second);
  EXPECT_FALSE(s.state.Entities().second);
  EXPECT_FALSE(s.state.Landmarks().second);
  auto routes = s.state.Routes();
  EXPECT_FALSE(routes.ok);
  EXPECT_TRUE(routes.routes.empty());
  EXPECT_EQ(routes.note, "waiting for entities");
}

TEST(FakeState, PositionPanelAndBelt) {
  scripted plain(with([](Flags& f) { f.x = 123.25, f.y = -1e300; }));
  auto pos = plain.state.PlayerPos();
  EXPECT_TRUE(pos.ok);
  EXPECT_EQ(pos.x, 123.25f);
  EXPECT_EQ(pos.y, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(plain.state.PanelOpen(), (std::pair<bool, bool>{false, true}));
  auto [belt, err] = plain.state.Flasks();
  EXPECT_FALSE(err);
  EXPECT_EQ(paths(belt), paths(fixtureFlasks()));

  scripted hidden(with([](Flags& f) { f.posUnreadable = f.panelOpen = f.noFlasks = true; }));
  pos = hidden.state.PlayerPos();
  EXPECT_FALSE(pos.ok);
  EXPECT_EQ(pos.x, 0);
  EXPECT_EQ(hidden.state.PanelOpen(), (std::pair<bool, bool>{true, true}));
  auto [none, noErr] = hidden.state.Flasks();
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(noErr);

  scripted unknown(with([](Flags& f) { f.panelOpen = f.panelUnknown = true; }));
  EXPECT_EQ(unknown.state.PanelOpen(), (std::pair<bool, bool>{false, false}));
}

// The aura and the charge stack stay; the life-flask effect runs down over the first 60 ticks
// of every 100 and is gone for the other 40.
TEST(FakeState, Buffs) {
  scripted s(with([](Flags& f) { f.buffs = true; }));
  const std::vector<std::string> lasting = {fixtureBuffs(60)[0].Name, fixtureBuffs(60)[1].Name};
  const struct {
    std::int64_t tick;
    bool flask;
    float left;
  } cases[] = {{0, true, 3},    {1, true, 2.95f}, {59, true, 0.05f}, {60, false, 0},
               {99, false, 0},  {100, true, 3},   {159, true, 0.05f}, {160, false, 0}};
  for (const auto& c : cases) {
    s.state.tick = c.tick;
    auto [buffs, ok] = s.state.Buffs();
    ASSERT_TRUE(ok);
    ASSERT_EQ(buffs.size(), c.flask ? 3u : 2u) << "tick " << c.tick;
    EXPECT_EQ(buffs[0].Name, lasting[0]);
    EXPECT_EQ(buffs[1].Name, lasting[1]);
    if (c.flask) {
      EXPECT_EQ(buffs[2].TimeLeft, c.left) << "tick " << c.tick;
      EXPECT_LE(buffs[2].TimeLeft, buffs[2].TotalTime);
    }
  }
  scripted off{Flags{}};
  auto [noBuffs, readable] = off.state.Buffs();
  EXPECT_TRUE(noBuffs.empty());
  EXPECT_TRUE(readable);
  scripted unknown(with([](Flags& f) { f.buffs = f.buffsUnknown = true; }));
  auto [none, ok] = unknown.state.Buffs();
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(ok);
}

TEST(FakeState, Sheet) {
  scripted off{Flags{}};
  EXPECT_FALSE(off.state.Stats().second);
  scripted s(with([](Flags& f) { f.stats = true; }));
  auto [sheet, ok] = s.state.Stats();
  ASSERT_TRUE(ok);
  EXPECT_EQ(sheet.HPMax, fixtureSheet().HPMax);
  EXPECT_TRUE(sheet.Fresh);
}

// A level's experience runs from the table's entry for it to the next level's; the table ends
// at the level cap of 100, where there is no next level.
TEST(FakeState, Progress) {
  const struct {
    int level;
    bool ok;
  } cases[] = {{92, true}, {1, true}, {99, true}, {100, true}, {150, true}, {0, false}, {-3, false}};
  for (const auto& c : cases) {
    Flags f;
    f.level = c.level;
    scripted s(f);
    auto [p, ok] = s.state.Progress();
    EXPECT_EQ(ok, c.ok) << c.level;
    if (!c.ok) {
      EXPECT_EQ(p.Level, 0);
      EXPECT_EQ(p.XP, 0);
      EXPECT_EQ(p.LevelXP, 0);
      continue;
    }
    const int capped = std::min(c.level, 100);
    EXPECT_EQ(p.Level, c.level);
    EXPECT_EQ(p.XP, f.xp);
    EXPECT_EQ(p.LevelXP, experienceTable[capped]) << c.level;
    EXPECT_EQ(p.NextXP, capped < 100 ? experienceTable[capped + 1] : 0) << c.level;
    EXPECT_EQ(p.LevelMax, 100);
  }
}

// The rows stand around the player: moving the player moves every row by as much, each row's
// distance is the length of its offset, and the rare stands --boss-dist to the player's right.
// Each address is the row's id moved past the first page.
TEST(FakeState, EntityRowsStandAroundThePlayer) {
  scripted off{Flags{}};
  EXPECT_EQ(off.state.Entities().second, false);

  scripted here(with([](Flags& f) { f.entities = true; }));
  scripted there(with([](Flags& f) { f.entities = true, f.x = 500, f.y = -200, f.bossDist = 750; }));
  auto [near, nearOK] = here.state.Entities();
  auto [far, farOK] = there.state.Entities();
  ASSERT_TRUE(nearOK && farOK);
  EXPECT_EQ(ids(far), (std::vector<std::uint32_t>{1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 20, 21, 16}));
  ASSERT_EQ(ids(near), ids(far));
  for (std::size_t i = 0; i < far.size(); ++i) {
    const Entity& a = near[i];
    const Entity& b = far[i];
    SCOPED_TRACE(b.ID);
    EXPECT_EQ(b.Addr, 4096u + b.ID);
    EXPECT_EQ(b.Z, 0);
    EXPECT_NEAR(b.Dist, std::hypot(b.X - 500.0, b.Y + 200.0), 1e-3);
    if (b.ID == 4) continue;
    EXPECT_EQ(b.X - 500, a.X - 1000);
    EXPECT_EQ(b.Y + 200, a.Y - 1000);
    EXPECT_EQ(b.Dist, a.Dist);
  }
  const Entity& rare = byID(far, 4);
  EXPECT_EQ(rare.X, 1250);
  EXPECT_EQ(rare.Y, -200);
  EXPECT_EQ(rare.Dist, 750);
  EXPECT_EQ(byID(near, 4).Dist, 300);  // the default --boss-dist
  // Nothing casts without --ability-at, nothing has a facing without --movement.
  for (const Entity& e : far) {
    EXPECT_FALSE(e.UsingAbility) << e.ID;
    EXPECT_FALSE(e.BearingOK) << e.ID;
  }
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
    auto [rows, ok] = s.state.Entities();
    EXPECT_EQ(ids(rows), c.want) << c.rules << c.hide;
    // The landmarks are the same five rows and the two map-layout rows whatever is dropped.
    auto [marks, marksOK] = s.state.Landmarks();
    EXPECT_TRUE(marksOK);
    EXPECT_EQ(ids(marks), (std::vector<std::uint32_t>{10, 11, 12, 13, 14, 0, 1}));
  }
}

// The landmarks are the entity rows of a landmark kind, as they are, followed by the two
// approximate map-layout rows, which stand around the player too and whose addresses lie beyond
// any entity's.
TEST(FakeState, Landmarks) {
  scripted here(with([](Flags& f) { f.entities = true; }));
  scripted there(with([](Flags& f) { f.entities = true, f.x = 500, f.y = -200; }));
  auto [marks, ok] = there.state.Landmarks();
  ASSERT_TRUE(ok);
  EXPECT_EQ(ids(marks), (std::vector<std::uint32_t>{10, 11, 12, 13, 14, 0, 1}));
  const std::vector<Entity> rows = there.state.Entities().first;
  std::uint64_t highest = 0;
  for (const Entity& e : rows) highest = std::max(highest, e.Addr);
  const std::vector<Entity> nearMarks = here.state.Landmarks().first;
  ASSERT_EQ(nearMarks.size(), marks.size());
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Entity& m = marks[i];
    SCOPED_TRACE(m.ID);
    if (i < 5) {
      EXPECT_FALSE(m.Approximate);
      EXPECT_EQ(m.Addr, byID(rows, m.ID).Addr);
      EXPECT_EQ(m.X, byID(rows, m.ID).X);
      EXPECT_EQ(m.Y, byID(rows, m.ID).Y);
      continue;
    }
    EXPECT_TRUE(m.Approximate);
    EXPECT_GT(m.Addr, highest);
    EXPECT_EQ(m.X - 500, nearMarks[i].X - 1000);
    EXPECT_EQ(m.Y + 200, nearMarks[i].Y - 1000);
    EXPECT_NEAR(m.Dist, std::hypot(m.X - 500.0, m.Y + 200.0), 1e-3);
  }
  scripted off{Flags{}};
  EXPECT_FALSE(off.state.Landmarks().second);
}

// The two stub routes run from the player to the waypoint ("travel") and to the strongbox
// ("chests"), each as long as its path.
TEST(FakeState, Routes) {
  scripted s(with([](Flags& f) { f.entities = true, f.x = 500, f.y = -200; }));
  auto answer = s.state.Routes();
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.note, "");
  ASSERT_EQ(answer.routes.size(), 2u);
  const std::vector<Entity> rows = s.state.Entities().first;
  const struct {
    const char* kind;
    std::uint32_t to;
  } want[] = {{"travel", 10}, {"chests", 11}};
  for (std::size_t i = 0; i < 2; ++i) {
    const game::Route& r = answer.routes[i];
    EXPECT_EQ(r.Kind, want[i].kind);
    ASSERT_EQ(r.Pts.size(), 10u);
    EXPECT_EQ(r.Pts[0], 500);
    EXPECT_EQ(r.Pts[1], -200);
    EXPECT_EQ(r.Pts[8], byID(rows, want[i].to).X) << r.Kind;
    EXPECT_EQ(r.Pts[9], byID(rows, want[i].to).Y) << r.Kind;
    double length = 0;
    for (std::size_t k = 2; k < r.Pts.size(); k += 2) {
      length += std::hypot(r.Pts[k] - r.Pts[k - 2], r.Pts[k + 1] - r.Pts[k - 1]);
    }
    EXPECT_NEAR(r.Length, length, 1e-9) << r.Kind;
  }

  scripted off{Flags{}};
  auto none = off.state.Routes();
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.note, "waiting for entities");
}

// Which ticks in [1, last] the rare casts on.
std::vector<std::int64_t> castTicksOf(const Flags& f, std::int64_t last) {
  std::vector<std::int64_t> out;
  scripted s(f);
  for (std::int64_t t = 1; t <= last; ++t) {
    s.state.tick = t;
    if (byID(s.state.Entities().first, 4).UsingAbility) out.push_back(t);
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

// While it casts the rare stands, its animation time counts the ticks since the cast began, and
// it aims at the player; with --movement the first four rows face somewhere, and those that walk
// have a destination and a speed, those that stand (the rare while it casts) neither.
TEST(FakeState, CastFieldsAndMovement) {
  Flags f;
  f.entities = f.movement = true;
  f.abilityAt = 3;
  f.animLen = 0.1;
  scripted s(f, 4);
  auto rows = s.state.Entities().first;
  const Entity& rare = byID(rows, 4);
  EXPECT_TRUE(rare.UsingAbility);
  EXPECT_FALSE(rare.Moving);
  EXPECT_NE(rare.AnimID, -1);
  EXPECT_EQ(rare.AnimLen, 0.1f);
  EXPECT_EQ(rare.AnimElapsed, 0.05f);
  EXPECT_TRUE(rare.CastAtMe);
  EXPECT_TRUE(rare.CastDestOK);
  EXPECT_NE(rare.CastSkillLive, "");

  for (std::uint32_t id : {1u, 2u, 3u, 4u}) {
    const Entity& e = byID(rows, id);
    SCOPED_TRACE(id);
    EXPECT_TRUE(e.BearingOK);
    EXPECT_TRUE(e.MoveOK);
    EXPECT_EQ(e.DestOK, e.Moving);
    EXPECT_EQ(e.MoveSpeed > 0, e.Moving);
  }
  EXPECT_FALSE(byID(rows, 2).Moving);
  EXPECT_TRUE(byID(rows, 1).Moving);
  EXPECT_FALSE(byID(rows, 10).BearingOK);

  // After the cast the rare walks again.
  s.state.tick = 5;
  rows = s.state.Entities().first;
  EXPECT_FALSE(byID(rows, 4).UsingAbility);
  EXPECT_EQ(byID(rows, 4).AnimID, -1);
  EXPECT_EQ(byID(rows, 4).CastSkillLive, "");
  EXPECT_TRUE(byID(rows, 4).DestOK);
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
    auto rows = s.state.Entities().first;
    for (std::uint32_t id : {1u, 2u, 3u, 20u, 21u}) {
      EXPECT_EQ(byID(rows, id).HP, c.normal) << "row " << id << " tick " << c.tick;
      EXPECT_TRUE(byID(rows, id).Alive);
    }
    EXPECT_EQ(byID(rows, 4).HP, c.rare) << "tick " << c.tick;
    EXPECT_EQ(byID(rows, 15).HP, 90);  // hostile with life, but not a monster
  }
  f.damage = std::numeric_limits<int>::max();
  scripted huge(f, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(byID(huge.state.Entities().first, 4).HP, 0);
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

namespace larkbench {
namespace {

// A scenario's portals: --zone-at's is the first, each later one the next zone; a portal asked
// for on a later tick governs from its start.
TEST(FakeStateChanges, PortalsNumberTheZones) {
  scripted s(with([](Flags& f) { f.zoneAt = 2; }), 1);
  std::vector<std::uint64_t> areas;
  for (std::int64_t t = 1; t <= 9; ++t) {
    s.state.tick = t;
    if (t == 5) s.state.portal(5);
    if (t == 7) s.state.portal(8);  // from on_input: it starts on the next tick
    areas.push_back(s.state.AreaID());
  }
  EXPECT_EQ(areas, (std::vector<std::uint64_t>{41450, 0, 0, 45803, 0, 0, 45804, 0, 0}));
  s.state.tick = 10;
  EXPECT_EQ(s.state.AreaID(), 45805u);
}

// Life after hits, heals and a new maximum: each change is the new base of --hit-every's count,
// and a hit to 0 is a death that the count's floor does not lift.
TEST(FakeStateChanges, PlayerLife) {
  scripted s(with([](Flags& f) { f.hitEvery = 2; }), 4);
  auto life = [&s] {
    game::Vitals v = s.state.Vitals("life").first;
    return std::pair(v.Current, v.Max);
  };
  EXPECT_EQ(life(), std::pair(900, 1000));
  s.state.hitPlayer(30);
  EXPECT_EQ(life(), std::pair(600, 1000));
  s.state.tick = 6;  // one hit of --hit-every since the change
  EXPECT_EQ(life(), std::pair(550, 1000));
  s.state.setLifeMax(400);
  EXPECT_EQ(life(), std::pair(400, 400));
  s.state.healPlayer(1e300);
  EXPECT_EQ(life(), std::pair(400, 400));
  s.state.hitPlayer(250);
  EXPECT_EQ(life(), std::pair(0, 400));
  s.state.tick = 60;
  EXPECT_EQ(life(), std::pair(0, 400));
  s.state.healPlayer(10);
  EXPECT_EQ(life(), std::pair(40, 400));
  s.f.life = 50;  // a new --life percent is of the current maximum
  s.state.reread("life");
  EXPECT_EQ(life(), std::pair(200, 400));
}

// A shield that turns unreadable keeps its last value for the historian, so it is no hit.
TEST(FakeStateChanges, ShieldTurningUnreadable) {
  scripted s(with([](Flags& f) { f.shield = 40; }), 3);
  s.f.shield = -1;
  s.state.reread("shield");
  auto [es, ok] = s.state.Vitals("es");
  EXPECT_EQ(std::tuple(es.Current, es.Max, ok), std::tuple(400, 1000, false));
  s.f.shield = 70;
  s.state.reread("shield");
  std::tie(es, ok) = s.state.Vitals("es");
  EXPECT_EQ(std::tuple(es.Current, es.Max, ok), std::tuple(700, 1000, true));
}

// Rules counting ticks count them from the tick a scenario set them.
TEST(FakeStateChanges, RulesCountFromTheirTick) {
  scripted s(with([](Flags& f) { f.entities = true; }), 5);
  s.f.damage = 10;
  s.state.reread("damage");
  s.f.abilityAt = 1;
  s.f.animLen = 0.05;
  s.state.reread("ability-at");
  auto row = [&s](std::uint32_t id) {
    for (const Entity& e : s.state.Entities().first) {
      if (e.ID == id) return e;
    }
    return Entity{};
  };
  EXPECT_EQ(row(1).HP, 120);
  EXPECT_FALSE(row(4).UsingAbility);
  s.state.tick = 6;
  EXPECT_EQ(row(1).HP, 110);
  EXPECT_TRUE(row(4).UsingAbility);
  s.state.tick = 7;
  EXPECT_FALSE(row(4).UsingAbility);
}

// A scenario's rows: added after the fixture's, moved, hit, killed, stale, vanished.
TEST(FakeStateChanges, RowChanges) {
  scripted s(with([](Flags& f) { f.entities = true; }), 1);
  addedRow magic{monsterTemplate("magic"), 50, -50};
  magic.row.ID = 101;
  s.state.rows.added.push_back(magic);
  s.state.rows.changes[2].dx = 100;
  s.state.rows.changes[3].taken = 1000;
  s.state.rows.changes[101].killed = true;
  s.state.rows.changes[1].stale = true;
  s.state.rows.changes[4].vanished = true;
  std::vector<Entity> rows = s.state.Entities().first;
  EXPECT_EQ(ids(rows), (std::vector<std::uint32_t>{1, 2, 3, 10, 11, 12, 13, 14, 15, 20, 21, 16, 101}));
  EXPECT_FALSE(rows[0].Detailed);
  EXPECT_FALSE(rows[0].LifeOK);
  EXPECT_EQ(rows[0].Path, "Metadata/Monsters/Fixture/Fixturenormal");
  EXPECT_EQ(rows[1].X, 800);
  EXPECT_EQ(rows[2].HP, 0);
  EXPECT_TRUE(rows[2].Alive);
  EXPECT_EQ(rows.back().Path, "Metadata/Monsters/Fixture/Fixturemagic");
  EXPECT_EQ(rows.back().Rarity, "magic");
  EXPECT_EQ(std::tuple(rows.back().X, rows.back().Y, rows.back().Alive), std::tuple(1050.0f, 950.0f, false));
}

}  // namespace
}  // namespace larkbench
