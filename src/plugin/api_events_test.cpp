#include "plugin/api_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/format.h"
#include "events/historian.h"
#include "plugin/game_fixture_test.h"

namespace skylark::plugin {
namespace {

using events::Event;
using events::EventsSnapshot;
using testing::GameFixture;

// The sorted "key=value" texts of the table a Lua expression gives, a nested table shown as its
// own sorted texts in braces.
const char* const dumpFn = R"(
local function dump(t)
  local kv = {}
  for k, v in pairs(t) do
    if type(v) == 'table' then v = '{' .. dump(v) .. '}' else v = tostring(v) end
    kv[#kv + 1] = k .. '=' .. v
  end
  table.sort(kv)
  return table.concat(kv, ' ')
end
)";

class EventsApi : public GameFixture {
 protected:
  // Starts x.lua with an Events callback that serves snap with ok, counting its calls.
  void serve(bool ok = true) {
    Options o = gameOptions();
    o.Events = [this, ok] {
      ++calls;
      return std::pair(snap, ok);
    };
    startWith(o);
  }
  std::string dump(const std::string& expr) { return lua(std::string(dumpFn) + "return dump(" + expr + ")"); }
  // Events at times n, n - 1, ..., 1, newest first, each of the kind "damage" with amount = at.
  void timeline(int n) {
    std::vector<Event> evs;
    for (int at = n; at >= 1; --at) {
      Event e;
      e.Kind = "damage";
      e.At = at;
      e.Amount = at;
      evs.push_back(e);
    }
    snap.Events = std::make_shared<const std::vector<Event>>(std::move(evs));
  }

  EventsSnapshot snap;
  int calls = 0;
};

TEST_F(EventsApi, WithoutACallbackEverythingIsEmpty) {
  startGame();
  EXPECT_EQ(lua("return events.available(), #events.recent(), #events.since(-1), "
                "#events.zones(), #events.series().kills, #events.series().damage, "
                "events.series().kills[60], events.series().damage[1]"),
            "false 0 0 0 60 60 0 0");
  EXPECT_EQ(dump("events.tally()"),
            "appeared=0 appeared_zone=0 casts=0 casts_at_me=0 casts_at_me_zone=0 casts_zone=0 "
            "damage_taken=0 damage_taken_zone=0 deaths=0 deaths_zone=0 kills=0 "
            "kills_by_rarity={magic=0 normal=0 rare=0 unique=0} "
            "kills_by_rarity_zone={magic=0 normal=0 rare=0 unique=0} kills_zone=0 zone_elapsed=0 "
            "zone_start=0");
}

// Before any observation a real historian's series are still 60 long.
TEST_F(EventsApi, AFreshHistorian) {
  events::Historian h;
  Options o = gameOptions();
  o.Events = [&] { return std::pair(h.Snapshot(), true); };
  startWith(o);
  EXPECT_EQ(lua("local s = events.series() return events.available(), #s.kills, #s.damage, "
                "s.kills[1], s.damage[60], #events.recent(), #events.zones()"),
            "true 60 60 0 0 0 0");
}

// Only available reads the flag; the rest serve the snapshot whatever it says.
TEST_F(EventsApi, TheFlagIsAvailableOnly) {
  timeline(3);
  snap.Tally.DamageTaken = 6;
  serve(false);
  EXPECT_EQ(lua("return events.available(), #events.recent(), #events.since(0), "
                "events.tally().damage_taken"),
            "false 3 3 6");
  // The callback is asked on every call; nothing is kept between calls.
  calls = 0;
  lua("events.available() events.recent() events.tally()");
  EXPECT_EQ(calls, 3);
}

TEST_F(EventsApi, RecentCountsAndClamps) {
  timeline(600);
  serve();
  struct {
    const char* arg;
    const char* want;  // how many, and the newest's time
  } cases[] = {
      {"", "512 600"},       {"nil", "512 600"},   {"0", "0 nil"},      {"-5", "0 nil"},
      {"2.9", "2 600"},      {"0.9", "0 nil"},     {"-0.5", "0 nil"},   {"10000", "512 600"},
      {"512", "512 600"},    {"513", "512 600"},   {"0/0", "0 nil"},    {"1/0", "512 600"},
      {"-1/0", "0 nil"},     {"1e300", "512 600"}, {"2^64", "512 600"}, {"'3'", "3 600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lua(std::string("local l = events.recent(") + c.arg + ") return #l, l[1] and l[1].at"),
              c.want)
        << c.arg;
  }
  // Newest first.
  EXPECT_EQ(lua("local l = events.recent(3) return l[1].at, l[2].at, l[3].at"), "600 599 598");
  EXPECT_EQ(lua("events.recent({})"),
            "error: test:1: bad argument #1 to 'recent' (number expected, got table)");
  EXPECT_EQ(lua("events.recent('many')"),
            "error: test:1: bad argument #1 to 'recent' (number expected, got string)");
}

TEST_F(EventsApi, SinceIsStrictlyAfterAndOldestFirst) {
  timeline(5);
  serve();
  struct {
    const char* t;
    const char* want;
  } cases[] = {
      {"3", "4,5"},         // an event at exactly t is left out
      {"2.5", "3,4,5"},
      {"5", ""},
      {"0", "1,2,3,4,5"},
      {"-1/0", "1,2,3,4,5"},
      {"0/0", ""},
      {"'4'", "5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lua(std::string("local l, ats = events.since(") + c.t +
                  "), {} for i, e in ipairs(l) do ats[i] = e.at end return table.concat(ats, ',')"),
              c.want)
        << c.t;
  }
  EXPECT_EQ(lua("events.since()"),
            "error: test:1: bad argument #1 to 'since' (number expected, got no value)");
  EXPECT_EQ(lua("events.since(nil)"),
            "error: test:1: bad argument #1 to 'since' (number expected, got nil)");
}

TEST_F(EventsApi, EventTablesHaveAllFifteenKeys) {
  Event cast;
  cast.Kind = "cast";
  cast.At = 12.5;
  cast.Addr = 4100;
  cast.ID = 4;
  cast.Name = "Ulmarch";
  cast.Path = "Metadata/Monsters/Fixture/Fixturerare";
  cast.Class = "Monster";
  cast.Rarity = "rare";
  cast.X = 1300;
  cast.Y = -1000.5f;
  cast.Skill = "Fixture Slam";
  cast.AtMe = true;
  cast.Zone = 45803;
  Event damage;
  damage.Kind = "damage";
  damage.At = 13;
  damage.Amount = 50;
  damage.Zone = 41450;
  snap.Events = std::make_shared<const std::vector<Event>>(std::vector<Event>{damage, cast});
  serve();
  EXPECT_EQ(dump("events.recent()[1]"),
            "addr=0 amount=50 at=13 at_me=false class= id=0 inferred=false kind=damage name= "
            "path= rarity= skill= x=0 y=0 zone=41450");
  EXPECT_EQ(dump("events.since(0)[1]"),
            "addr=4100 amount=0 at=12.5 at_me=true class=Monster id=4 inferred=false kind=cast "
            "name=Ulmarch path=Metadata/Monsters/Fixture/Fixturerare rarity=rare "
            "skill=Fixture Slam x=1300 y=-1000.5 zone=45803");
  // Each call hands out new tables.
  EXPECT_EQ(lua("local a = events.recent() a[1].kind = 'x' return events.recent()[1].kind"),
            "damage");
}

TEST_F(EventsApi, TallyZonesAndSeries) {
  events::Tally& t = snap.Tally;
  t.Kills = 1, t.KillsZone = 2, t.Casts = 3, t.CastsZone = 4, t.CastsAtMe = 5;
  t.CastsAtMeZone = 6, t.Appeared = 7, t.AppearedZone = 8, t.Deaths = 9, t.DeathsZone = 10;
  t.DamageTaken = 5000000000, t.DamageTakenZone = 12, t.ZoneStart = 13.5, t.ZoneElapsed = 14.25;
  t.KillsByRarity = {15, 16, 17, 18};
  t.KillsByRarityZone = {19, 20, 21, 22};
  events::ZoneStat a{41450, 0.5, 30, 1, 2, 3, 4, 5, 6};
  events::ZoneStat b{45803, 30.5, 2.25, 7, 8, 9, 10, 11, 12};
  snap.Zones = std::make_shared<const std::vector<events::ZoneStat>>(std::vector{a, b});
  for (int i = 0; i < events::seriesLen; ++i) {
    snap.KillsSeries[i] = i;
    snap.DamageSeries[i] = 1000 * i;
  }
  serve();
  EXPECT_EQ(dump("events.tally()"),
            "appeared=7 appeared_zone=8 casts=3 casts_at_me=5 casts_at_me_zone=6 casts_zone=4 "
            "damage_taken=5000000000 damage_taken_zone=12 deaths=9 deaths_zone=10 kills=1 "
            "kills_by_rarity={magic=16 normal=15 rare=17 unique=18} "
            "kills_by_rarity_zone={magic=20 normal=19 rare=21 unique=22} kills_zone=2 "
            "zone_elapsed=14.25 zone_start=13.5");
  EXPECT_EQ(lua("return #events.zones()"), "2");
  EXPECT_EQ(dump("events.zones()[1]"),
            "casts_at_me=4 damage_taken=2 deaths=3 elapsed=30 entered_at=0.5 kills=1 "
            "rares_seen=5 uniques_seen=6 zone=41450");
  EXPECT_EQ(dump("events.zones()[2]"),
            "casts_at_me=10 damage_taken=8 deaths=9 elapsed=2.25 entered_at=30.5 kills=7 "
            "rares_seen=11 uniques_seen=12 zone=45803");
  EXPECT_EQ(lua("local s = events.series() local n = 0 for _ in pairs(s) do n = n + 1 end "
                "return n, #s.kills, s.kills[1], s.kills[60], #s.damage, s.damage[2], s.damage[60]"),
            "2 60 0 59 60 1000 59000");
}

}  // namespace
}  // namespace skylark::plugin
