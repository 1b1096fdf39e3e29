#include "events/historian.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace skylark::events {
namespace {

constexpr std::uint64_t zoneA = 0xA1EA;
constexpr std::uint64_t zoneB = 0xB2EB;

// A hostile, awake, fully read monster at full life; each case changes only what it is about.
struct Mon {
  game::Entity e;
  explicit Mon(std::uint64_t addr) {
    e.Addr = addr;
    e.ID = static_cast<std::uint32_t>(addr + 1000);
    e.Name = "mon" + std::to_string(addr);
    e.Path = "Metadata/Monsters/M" + std::to_string(addr);
    e.Class = "Monster";
    e.Rarity = "normal";
    e.IsMonster = e.Hostile = e.Alive = e.Detailed = e.LifeOK = e.ActorOK = true;
    e.HP = e.HPMax = 1000;
    e.AnimID = -1;
  }
  Mon& life(int hp, int es = 0) { return e.HP = hp, e.ES = es, *this; }
  Mon& dead() { return e.Alive = false, *this; }
  Mon& stale() { return e.Detailed = false, *this; }
  Mon& pos(float x, float y) { return e.X = x, e.Y = y, *this; }
  Mon& rarity(std::string r) { return e.Rarity = std::move(r), *this; }
  Mon& cast(int anim, std::string live = "", std::string known = "", bool atMe = false) {
    e.UsingAbility = true;
    e.AnimID = anim;
    e.CastSkillLive = std::move(live);
    e.CastSkill = std::move(known);
    e.CastAtMe = atMe;
    return *this;
  }
  operator game::Entity() const { return e; }
};

using Rows = std::vector<game::Entity>;

std::vector<std::string> kinds(const std::vector<Event>& evs) {
  std::vector<std::string> out;
  for (const Event& ev : evs) out.push_back(ev.Kind);
  return out;
}

using Kinds = std::vector<std::string>;

// A historian whose baseline is rows, taken at time 0 in zoneA.
struct Seeded {
  Historian h;
  explicit Seeded(const Rows& rows) { EXPECT_TRUE(h.ObserveEntities(rows, true, zoneA, 0).empty()); }
  std::vector<Event> next(const Rows& rows, double at = 1) {
    return h.ObserveEntities(rows, true, zoneA, at);
  }
};

TEST(Historian, FirstReadableListIsTheBaseline) {
  Rows ten;
  for (int i = 0; i < 10; ++i) ten.push_back(Mon(i));
  Historian h;
  EXPECT_TRUE(h.ObserveEntities(ten, true, zoneA, 0).empty());
  Rows eleven = ten;
  eleven.push_back(Mon(10).pos(3, 4).rarity("rare"));
  std::vector<Event> evs = h.ObserveEntities(eleven, true, zoneA, 1.5);
  ASSERT_EQ(kinds(evs), Kinds{"appeared"});
  const Event& ev = evs[0];
  EXPECT_EQ(ev.At, 1.5);
  EXPECT_EQ(ev.Addr, 10u);
  EXPECT_EQ(ev.ID, 1010u);
  EXPECT_EQ(ev.Name, "mon10");
  EXPECT_EQ(ev.Path, "Metadata/Monsters/M10");
  EXPECT_EQ(ev.Class, "Monster");
  EXPECT_EQ(ev.Rarity, "rare");
  EXPECT_EQ(ev.X, 3);
  EXPECT_EQ(ev.Y, 4);
  EXPECT_EQ(ev.Zone, zoneA);

  EventsSnapshot s = h.Snapshot();
  EXPECT_EQ(s.Tally.Appeared, 1);
  ASSERT_EQ(s.Zones->size(), 1u);
  EXPECT_EQ((*s.Zones)[0].RaresSeen, 1);
}

TEST(Historian, OnlyAwakeHostileMonstersAreTracked) {
  Seeded s({});
  Mon friendly(1), asleep(2), chest(3);
  friendly.e.Hostile = false;
  asleep.e.Asleep = true;
  chest.e.IsMonster = false;
  EXPECT_TRUE(s.next({friendly, asleep, chest}).empty());
}

TEST(Historian, ADuplicatedRowCountsOnce) {
  Seeded s({});
  EXPECT_EQ(kinds(s.next({Mon(1), Mon(1)})), Kinds{"appeared"});
  EXPECT_EQ(kinds(s.next({Mon(1).life(0), Mon(1).life(0)}, 2)), Kinds{"died"});
}

TEST(Historian, AliveRowsWithNoLifeLeftAreDead) {
  struct Case {
    const char* name;
    Mon row;
    Kinds want;
  };
  std::vector<Case> cases = {
      {"life and shield empty", Mon(1).life(0, 0), {"died"}},
      {"shield left", Mon(1).life(0, 5), {}},
      {"life left", Mon(1).life(1, 0), {}},
      {"life unread", [] { Mon m(1); m.life(0).e.LifeOK = false; return m; }(), {}},
      {"not alive", Mon(1).dead(), {"died"}},
  };
  for (const Case& c : cases) {
    Seeded s({Mon(1)});
    std::vector<Event> evs = s.next({c.row});
    EXPECT_EQ(kinds(evs), c.want) << c.name;
    for (const Event& ev : evs) EXPECT_FALSE(ev.Inferred) << c.name;
  }
}

TEST(Historian, VanishingLowOnLifeIsAnInferredKill) {
  struct Case {
    const char* name;
    Mon last;
    bool died;
  };
  std::vector<Case> cases = {
      {"at 15 %", Mon(1).life(150), true},
      {"at 0 with shield", Mon(1).life(0, 40), true},
      {"at 16 %", Mon(1).life(160), false},
      {"life unread", [] { Mon m(1); m.life(10).e.LifeOK = false; return m; }(), false},
      {"no pool", [] { Mon m(1); m.life(0, 5).e.HPMax = 0; return m; }(), false},
  };
  for (const Case& c : cases) {
    Seeded s({Mon(1)});
    EXPECT_TRUE(s.next({c.last}).empty()) << c.name;
    std::vector<Event> evs = s.next({}, 2);
    if (!c.died) {
      EXPECT_TRUE(evs.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(kinds(evs), Kinds{"died"}) << c.name;
    EXPECT_TRUE(evs[0].Inferred);
    EXPECT_EQ(evs[0].Addr, 1u);
    EXPECT_EQ(evs[0].Name, "mon1");
    EXPECT_EQ(s.h.Snapshot().Tally.Kills, 1) << c.name;
  }
}

TEST(Historian, InferredKillsFollowTheRowEventsInTheOrderLastSeen) {
  Seeded s({Mon(3).life(10), Mon(1).life(10), Mon(2).life(10)});
  std::vector<Event> evs = s.next({Mon(9)});
  ASSERT_EQ(kinds(evs), (Kinds{"appeared", "died", "died", "died"}));
  EXPECT_EQ(evs[1].Addr, 3u);
  EXPECT_EQ(evs[2].Addr, 1u);
  EXPECT_EQ(evs[3].Addr, 2u);
}

TEST(Historian, StaleRowsKeepLifeButMove) {
  Seeded s({Mon(1).life(100)});
  // Not detailed: its life, death and casting are not read, but its position is.
  EXPECT_TRUE(s.next({Mon(1).life(1000).dead().cast(7).stale().pos(7, 8)}).empty());
  // Read but neither life nor actor: not fresh either.
  Mon unread(1);
  unread.life(0).cast(8).e.LifeOK = false;
  unread.e.ActorOK = false;
  EXPECT_TRUE(s.next({unread.pos(9, 10)}, 2).empty());
  // The old 10 % decides when it vanishes, at the place the stale rows moved it to.
  std::vector<Event> evs = s.next({}, 3);
  ASSERT_EQ(kinds(evs), Kinds{"died"});
  EXPECT_TRUE(evs[0].Inferred);
  EXPECT_EQ(evs[0].X, 9);
  EXPECT_EQ(evs[0].Y, 10);
}

TEST(Historian, AMonsterFirstSeenDeadAppearsWhenAlive) {
  Seeded s({Mon(1).dead()});
  EXPECT_EQ(kinds(s.next({Mon(1)})), Kinds{"appeared"});
  EXPECT_TRUE(s.next({Mon(1)}, 2).empty());
  EXPECT_EQ(kinds(s.next({Mon(1).dead()}, 3)), Kinds{"died"});
  // Once alive, it never appears again.
  EXPECT_TRUE(s.next({Mon(1)}, 4).empty());
}

TEST(Historian, CastsCountOncePerAnimation) {
  Seeded s({Mon(1)});
  std::vector<Event> evs = s.next({Mon(1).cast(7, "fireball", "bolt", true)});
  ASSERT_EQ(kinds(evs), Kinds{"cast"});
  EXPECT_EQ(evs[0].Skill, "fireball");
  EXPECT_TRUE(evs[0].AtMe);
  EXPECT_TRUE(s.next({Mon(1).cast(7, "fireball")}, 2).empty());
  evs = s.next({Mon(1).cast(8, "", "bolt")}, 3);
  ASSERT_EQ(kinds(evs), Kinds{"cast"});
  EXPECT_EQ(evs[0].Skill, "bolt");
  EXPECT_FALSE(evs[0].AtMe);
  // Stopping and starting the same animation again is a new cast.
  EXPECT_TRUE(s.next({Mon(1)}, 4).empty());
  EXPECT_EQ(kinds(s.next({Mon(1).cast(8)}, 5)), Kinds{"cast"});

  EventsSnapshot snap = s.h.Snapshot();
  EXPECT_EQ(snap.Tally.Casts, 3);
  EXPECT_EQ(snap.Tally.CastsAtMe, 1);
  EXPECT_EQ(snap.Tally.CastsAtMeZone, 1);
  EXPECT_EQ((*snap.Zones)[0].CastsAtMe, 1);
}

TEST(Historian, NewMonstersNeitherDieNorCast) {
  Seeded s({});
  EXPECT_EQ(kinds(s.next({Mon(1).cast(7)})), Kinds{"appeared"});
  EXPECT_TRUE(s.next({Mon(2).dead()}, 2).empty());
}

struct VitalsCase {
  const char* name;
  vitals prev, cur;
  Kinds want;
  std::int32_t amount = 0;
};

TEST(Historian, PlayerReadings) {
  constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t low = std::numeric_limits<std::int32_t>::min();
  std::vector<VitalsCase> cases = {
      {"hit", {100, 100, 50, 50, true}, {80, 100, 40, 50, true}, {"damage"}, 30},
      {"max life changed", {100, 100, 50, 50, true}, {80, 120, 40, 50, true}, {}},
      {"max shield changed", {100, 100, 50, 50, true}, {80, 100, 40, 60, true}, {}},
      {"healed", {80, 100, 40, 50, true}, {100, 100, 50, 50, true}, {}},
      {"shield down, life up", {80, 100, 40, 50, true}, {90, 100, 30, 50, true}, {}},
      {"previous unread", {100, 100, 50, 50, false}, {80, 100, 40, 50, true}, {}},
      {"now unread", {100, 100, 50, 50, true}, {0, 0, 0, 0, false}, {}},
      {"killed", {5, 100, 0, 0, true}, {0, 100, 0, 0, true}, {"damage", "player_died"}, 5},
      {"killed while the maximum changes", {5, 100, 0, 0, true}, {0, 90, 0, 0, true},
       {"player_died"}},
      {"no pool", {5, 100, 0, 0, true}, {0, 0, 0, 0, true}, {}},
      {"already dead", {0, 100, 0, 0, true}, {0, 100, 0, 0, true}, {}},
      // Life plus shield beyond 32 bits: the drop is exact, the amount stops at its range.
      {"huge drop", {big, big, big, big, true}, {0, big, 0, big, true}, {"damage", "player_died"},
       big},
      {"drop across the whole range", {big, 100, 0, 0, true}, {low, 100, 0, 0, true},
       {"damage", "player_died"}, big},
  };
  for (const VitalsCase& c : cases) {
    Historian h;
    ASSERT_TRUE(h.ObserveEntities({}, true, zoneA, 0).empty());
    const vitals& p = c.prev;
    const vitals& v = c.cur;
    EXPECT_TRUE(h.ObserveVitals(p.life, p.lifeMax, p.es, p.esMax, p.ok, 1).empty()) << c.name;
    std::vector<Event> evs = h.ObserveVitals(v.life, v.lifeMax, v.es, v.esMax, v.ok, 2);
    EXPECT_EQ(kinds(evs), c.want) << c.name;
    for (const Event& ev : evs) {
      EXPECT_EQ(ev.At, 2) << c.name;
      EXPECT_EQ(ev.Zone, zoneA) << c.name;
      EXPECT_EQ(ev.Amount, ev.Kind == "damage" ? c.amount : 0) << c.name;
    }
    EventsSnapshot s = h.Snapshot();
    EXPECT_EQ(s.Tally.DamageTaken, c.amount) << c.name;
    EXPECT_EQ(s.DamageSeries.back(), c.amount) << c.name;
    EXPECT_EQ((*s.Zones)[0].DamageTaken, c.amount) << c.name;
  }
}

TEST(Historian, PlayerReadingsAcrossAZoneChangeAreNotCompared) {
  Historian h;
  h.ObserveEntities({}, true, zoneA, 0);
  h.ObserveVitals(100, 100, 0, 0, true, 0);
  h.ObserveEntities({}, true, zoneB, 1);
  EXPECT_TRUE(h.ObserveVitals(10, 100, 0, 0, true, 1).empty());
  EXPECT_EQ(kinds(h.ObserveVitals(0, 100, 0, 0, true, 2)), (Kinds{"damage", "player_died"}));
}

TEST(Historian, PlayerReadingsBeforeAnyZoneCountInZoneZero) {
  Historian h;
  h.ObserveVitals(100, 100, 0, 0, true, 0);
  std::vector<Event> evs = h.ObserveVitals(60, 100, 0, 0, true, 1);
  ASSERT_EQ(kinds(evs), Kinds{"damage"});
  EXPECT_EQ(evs[0].Zone, 0u);
  EventsSnapshot s = h.Snapshot();
  EXPECT_EQ(s.Tally.DamageTaken, 40);
  EXPECT_TRUE(s.Zones->empty());
  EXPECT_EQ(s.Tally.ZoneElapsed, 0);
}

TEST(Historian, ZoneChange) {
  Historian h;
  h.ObserveEntities({Mon(1), Mon(2)}, true, zoneA, 10);
  h.ObserveVitals(100, 100, 0, 0, true, 10);
  h.ObserveEntities({Mon(1), Mon(2).life(0)}, true, zoneA, 11);
  h.ObserveVitals(90, 100, 0, 0, true, 11);
  EventsSnapshot before = h.Snapshot();
  EXPECT_EQ(before.Tally.KillsZone, 1);
  EXPECT_EQ(before.Tally.DamageTakenZone, 10);
  EXPECT_EQ(before.Tally.ZoneElapsed, 1);

  // The loading screen: unreadable, nothing is compared and the monsters stay tracked.
  EXPECT_TRUE(h.ObserveEntities({}, false, zoneA, 12).empty());
  EXPECT_TRUE(h.ObserveEntities({}, true, 0, 13).empty());

  std::vector<Event> evs = h.ObserveEntities({Mon(1), Mon(2).life(0), Mon(3)}, true, zoneB, 15);
  ASSERT_EQ(kinds(evs), (Kinds{"zone", "appeared", "appeared"}));
  EXPECT_EQ(evs[0].Zone, zoneB);
  EXPECT_EQ(evs[0].At, 15);
  EXPECT_EQ(evs[1].Addr, 1u);
  EXPECT_EQ(evs[2].Addr, 3u);
  EXPECT_EQ(evs[1].Zone, zoneB);

  EventsSnapshot s = h.Snapshot();
  ASSERT_EQ(s.Zones->size(), 2u);
  EXPECT_EQ((*s.Zones)[0].Zone, zoneA);
  EXPECT_EQ((*s.Zones)[0].EnteredAt, 10);
  EXPECT_EQ((*s.Zones)[0].Elapsed, 5);
  EXPECT_EQ((*s.Zones)[0].Kills, 1);
  EXPECT_EQ((*s.Zones)[1].Zone, zoneB);
  EXPECT_EQ((*s.Zones)[1].EnteredAt, 15);
  EXPECT_EQ(s.Tally.Kills, 1);
  EXPECT_EQ(s.Tally.KillsZone, 0);
  EXPECT_EQ(s.Tally.DamageTaken, 10);
  EXPECT_EQ(s.Tally.DamageTakenZone, 0);
  EXPECT_EQ(s.Tally.Appeared, 2);
  EXPECT_EQ(s.Tally.AppearedZone, 2);
  EXPECT_EQ(s.Tally.KillsByRarity[0], 1);
  EXPECT_EQ(s.Tally.KillsByRarityZone[0], 0);
  EXPECT_EQ(s.Tally.ZoneStart, 15);

  // The current zone's stay runs on with the clock.
  h.ObserveVitals(90, 100, 0, 0, true, 17.5);
  s = h.Snapshot();
  EXPECT_EQ((*s.Zones)[1].Elapsed, 2.5);
  EXPECT_EQ(s.Tally.ZoneElapsed, 2.5);
  EXPECT_EQ(s.Since, 10);
  EXPECT_EQ(s.At, 17.5);
}

TEST(Historian, AClockThatGoesBackLeavesNoNegativeStay) {
  Historian h;
  h.ObserveEntities({}, true, zoneA, 10);
  h.ObserveEntities({}, true, zoneB, 4);
  EventsSnapshot s = h.Snapshot();
  EXPECT_EQ((*s.Zones)[0].Elapsed, 0);
  EXPECT_EQ((*s.Zones)[1].EnteredAt, 4);
  EXPECT_EQ((*s.Zones)[1].Elapsed, 6);
  EXPECT_EQ(s.Tally.ZoneElapsed, 6);
}

TEST(Historian, KeepsTheLatestZones) {
  Historian h;
  for (int i = 1; i <= zoneStatCap + 6; ++i) h.ObserveEntities({}, true, i, i);
  EventsSnapshot s = h.Snapshot();
  ASSERT_EQ(s.Zones->size(), static_cast<std::size_t>(zoneStatCap));
  EXPECT_EQ(s.Zones->front().Zone, 7u);
  EXPECT_EQ(s.Zones->front().Elapsed, 1);
  EXPECT_EQ(s.Zones->back().Zone, static_cast<std::uint64_t>(zoneStatCap + 6));
}

TEST(Historian, KillsByRarity) {
  std::vector<std::string> rarities = {"normal", "magic", "magic", "rare", "unique", "", "Rare"};
  Rows alive, dead;
  for (std::size_t i = 0; i < rarities.size(); ++i) {
    alive.push_back(Mon(i).rarity(rarities[i]));
    dead.push_back(Mon(i).rarity(rarities[i]).life(0));
  }
  Seeded s({});
  s.next(alive);
  s.next(dead, 2);
  EventsSnapshot snap = s.h.Snapshot();
  EXPECT_EQ(snap.Tally.Kills, 7);
  EXPECT_EQ(snap.Tally.KillsByRarity, (std::array<int, rarityCount>{1, 2, 1, 1}));
  EXPECT_EQ(snap.Tally.KillsByRarityZone, (std::array<int, rarityCount>{1, 2, 1, 1}));
  EXPECT_EQ((*snap.Zones)[0].RaresSeen, 1);
  EXPECT_EQ((*snap.Zones)[0].UniquesSeen, 1);
}

TEST(Historian, SeriesFollowTheClock) {
  Historian h;
  h.ObserveEntities({Mon(1), Mon(2)}, true, zoneA, 0);
  h.ObserveVitals(100, 100, 0, 0, true, 0);
  h.ObserveVitals(90, 100, 0, 0, true, 5.9);  // 10 in second 5
  h.ObserveEntities({Mon(1).life(0), Mon(2)}, true, zoneA, 7);
  EventsSnapshot s = h.Snapshot();
  EXPECT_EQ(s.KillsSeries[59], 1);
  EXPECT_EQ(s.DamageSeries[57], 10);
  EXPECT_EQ(s.DamageSeries[59], 0);

  // An earlier time keeps its events but is counted in the current second.
  h.ObserveVitals(80, 100, 0, 0, true, 3);
  s = h.Snapshot();
  EXPECT_EQ(s.DamageSeries[59], 10);
  EXPECT_EQ(s.At, 7);

  // Ninety seconds later every bucket is clear but the new second's.
  h.ObserveVitals(75, 100, 0, 0, true, 97);
  s = h.Snapshot();
  for (int k = 0; k < seriesLen - 1; ++k) {
    EXPECT_EQ(s.KillsSeries[k], 0) << k;
    EXPECT_EQ(s.DamageSeries[k], 0) << k;
  }
  EXPECT_EQ(s.KillsSeries[59], 0);
  EXPECT_EQ(s.DamageSeries[59], 5);
  EXPECT_EQ(s.Tally.DamageTaken, 25);
}

TEST(Historian, SeriesWrapAroundTheMinute) {
  Historian h;
  h.ObserveVitals(100, 100, 0, 0, true, 0);
  for (int t = 1; t <= 70; ++t) h.ObserveVitals(100 - t, 100, 0, 0, true, t);
  EventsSnapshot s = h.Snapshot();
  // Seconds 11 to 70, one point each.
  for (int k = 0; k < seriesLen; ++k) EXPECT_EQ(s.DamageSeries[k], 1) << k;
  h.ObserveVitals(30, 100, 0, 0, true, 72);
  s = h.Snapshot();
  EXPECT_EQ(s.DamageSeries[57], 1);
  EXPECT_EQ(s.DamageSeries[58], 0);
  EXPECT_EQ(s.DamageSeries[59], 0);
}

TEST(Historian, TimesThatAreNotTimes) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, inf, -inf, -5.0}) {
    Historian h;
    // Before any time: the events happen at 0 and no series second exists yet.
    h.ObserveVitals(100, 100, 0, 0, true, bad);
    std::vector<Event> evs = h.ObserveVitals(90, 100, 0, 0, true, bad);
    ASSERT_EQ(kinds(evs), Kinds{"damage"}) << bad;
    EXPECT_EQ(evs[0].At, 0) << bad;
    EventsSnapshot s = h.Snapshot();
    EXPECT_EQ(s.Since, 0) << bad;
    EXPECT_EQ(s.At, 0) << bad;
    EXPECT_EQ(s.Tally.DamageTaken, 10) << bad;

    // After a good time: taken at the latest time seen, counted in its second.
    h.ObserveVitals(90, 100, 0, 0, true, 130.5);
    h.ObserveEntities({}, true, zoneA, bad);
    EXPECT_TRUE(h.ObserveVitals(90, 100, 0, 0, true, bad).empty()) << bad;  // a new zone
    evs = h.ObserveVitals(70, 100, 0, 0, true, bad);
    ASSERT_EQ(kinds(evs), Kinds{"damage"}) << bad;
    EXPECT_EQ(evs[0].At, 130.5) << bad;
    s = h.Snapshot();
    EXPECT_EQ(s.Since, 130.5) << bad;
    EXPECT_EQ(s.At, 130.5) << bad;
    EXPECT_EQ(s.Zones->at(0).EnteredAt, 130.5) << bad;
    EXPECT_EQ(s.Tally.ZoneElapsed, 0) << bad;
    EXPECT_EQ(s.DamageSeries[59], 20) << bad;
    for (int k = 0; k < seriesLen - 1; ++k) EXPECT_EQ(s.DamageSeries[k], 0) << bad << " " << k;
  }
}

TEST(Historian, HugeTimes) {
  Historian h;
  h.ObserveVitals(110, 100, 0, 0, true, 4);
  h.ObserveVitals(100, 100, 0, 0, true, 5);
  // A jump of 1e300 seconds clears the minute once instead of second by second.
  h.ObserveVitals(100, 100, 0, 0, true, 1e300);
  EXPECT_EQ(h.Snapshot().DamageSeries, (std::array<std::int64_t, seriesLen>{}));
  h.ObserveVitals(90, 100, 0, 0, true, std::numeric_limits<double>::max());
  EventsSnapshot s = h.Snapshot();
  EXPECT_EQ(s.At, std::numeric_limits<double>::max());
  EXPECT_EQ(s.DamageSeries[59], 10);
  // Back to ordinary times: the clock does not go back, and the series stays where it was.
  h.ObserveVitals(80, 100, 0, 0, true, 2);
  s = h.Snapshot();
  EXPECT_EQ(s.DamageSeries[59], 20);
  EXPECT_EQ(s.Tally.DamageTaken, 30);
}

TEST(Historian, KeepsTheNewest512EventsNewestFirst) {
  Historian h;
  h.ObserveVitals(1000, 1000, 0, 0, true, 0);
  for (int i = 1; i <= 600; ++i) h.ObserveVitals(1000 - i, 1000, 0, 0, true, i);
  EventsSnapshot s = h.Snapshot();
  ASSERT_EQ(s.Events->size(), static_cast<std::size_t>(eventRingCap));
  EXPECT_EQ(s.Events->front().At, 600);
  EXPECT_EQ(s.Events->back().At, 600 - eventRingCap + 1);
  for (std::size_t i = 1; i < s.Events->size(); ++i) {
    EXPECT_EQ((*s.Events)[i].At, (*s.Events)[i - 1].At - 1) << i;
  }
  EXPECT_EQ(s.Tally.DamageTaken, 600);
}

TEST(Historian, SnapshotsShareTheirListsUntilSomethingChanges) {
  Historian h;
  EventsSnapshot empty = h.Snapshot();
  EXPECT_TRUE(empty.Events->empty());
  EXPECT_TRUE(empty.Zones->empty());
  EXPECT_EQ(empty.KillsSeries, (std::array<std::int32_t, seriesLen>{}));

  h.ObserveEntities({}, true, zoneA, 0);
  h.ObserveVitals(100, 100, 0, 0, true, 0);
  h.ObserveVitals(90, 100, 0, 0, true, 1);
  EventsSnapshot a = h.Snapshot();
  EventsSnapshot b = h.Snapshot();
  EXPECT_EQ(a.Events.get(), b.Events.get());
  EXPECT_EQ(a.Zones.get(), b.Zones.get());
  ASSERT_EQ(a.Events->size(), 1u);

  // An observation without events: a new record, the same event list.
  h.ObserveVitals(90, 100, 0, 0, true, 2);
  EventsSnapshot c = h.Snapshot();
  EXPECT_EQ(c.Events.get(), a.Events.get());
  EXPECT_NE(c.Zones.get(), a.Zones.get());
  EXPECT_EQ(c.Zones->back().Elapsed, 2);

  // An event: a new list; the old snapshot's lists are untouched.
  h.ObserveVitals(50, 100, 0, 0, true, 3);
  EventsSnapshot d = h.Snapshot();
  EXPECT_NE(d.Events.get(), a.Events.get());
  EXPECT_EQ(d.Events->size(), 2u);
  EXPECT_EQ(a.Events->size(), 1u);
  EXPECT_EQ(a.Zones->back().Elapsed, 1);
  EXPECT_EQ(a.Tally.DamageTaken, 10);
}

TEST(EventsSnapshot, DefaultIsTheEmptyHistory) {
  EventsSnapshot s;
  ASSERT_NE(s.Events, nullptr);
  ASSERT_NE(s.Zones, nullptr);
  EXPECT_TRUE(s.Events->empty());
  EXPECT_TRUE(s.Zones->empty());
  EXPECT_EQ(s.DamageSeries, (std::array<std::int64_t, seriesLen>{}));
}

}  // namespace
}  // namespace skylark::events
