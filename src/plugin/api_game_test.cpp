#include "plugin/api_game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "plugin/game_fixture_test.h"

namespace skylark::plugin {
namespace {

using namespace std::chrono_literals;
using testing::GameFixture;

class GameApi : public GameFixture {};

TEST_F(GameApi, BeforeTheFirstPassEveryFlagIsFalseAndEveryValueNeutral) {
  game.ok = true;
  game.area = 7;
  game.vitals["life"] = {{950, 1000}, true};
  game.pos = {1000, 1000, true};
  game.buffsOK = game.statsOK = game.entitiesOK = game.progressOK = true;
  game.panel = {true, true};
  game.flasks.resize(2);
  write("x.lua", "");
  start(gameOptions());  // no pass yet
  EXPECT_EQ(lua("return game.ok(), game.area_id(), game.area_changed(), game.panel_open()"),
            "false 0 false false false");
  EXPECT_EQ(lua("local c, m = player.life() "
                "return c, m, player.life_pct(), player.shield_pct(), player.pos()"),
            "0 0 100 100 0 0 false");
  EXPECT_EQ(lua("local l, m, ok = player.level() return l, m, ok, player.xp()"),
            "0 0 false 0 0 0 false");
  EXPECT_EQ(lua("return buffs.available(), #buffs.all(), stats.available(), #flasks.all()"),
            "false 0 false 0");
  EXPECT_EQ(lua("return entities.available(), entities.count(), routes.available()"),
            "false 0 false");
}

TEST_F(GameApi, GameTable) {
  game.ok = true;
  game.area = 7;
  game.panel = {true, false};
  bool map = true;
  Options o = gameOptions();
  o.MapShown = [&] { return map; };
  startWith(o);
  EXPECT_EQ(lua("local open, known = game.panel_open() "
                "return game.ok(), game.focused(), game.area_id(), game.area_changed(), open, "
                "known, game.map_open()"),
            "true true 7 false true false true");
  game.area = 9;
  focused = false;
  map = false;
  host->Step();
  EXPECT_EQ(lua("return game.focused(), game.area_id(), game.area_changed(), game.map_open()"),
            "false 9 true false");
}

// life, mana and shield share one body; each reads its own pair and flag.
TEST_F(GameApi, VitalsAndPercentages) {
  struct {
    game::Vitals v;
    bool ok;
    std::string want;  // the pair, then the percentage
  } cases[] = {
      {{950, 1000}, true, "950 1000 95"},
      {{0, 0}, true, "0 0 100"},                // no pool
      {{5, -3}, true, "5 -3 100"},              // no pool either
      {{500, 1000}, false, "0 0 100"},          // unreadable: assume healthy
      {{-10, 1000}, false, "0 0 100"},          // the runner's --shield -1
      {{1500, 1000}, true, "1500 1000 150"},    // not clamped
      {{-10, 1000}, true, "-10 1000 -1"},       // negative
      {{1, 3}, true, "1 3 33.333333333333"},    // not rounded
  };
  write("x.lua", "");
  start(gameOptions());
  for (const auto& c : cases) {
    for (const char* res : {"life", "mana", "es"}) {
      game.vitals.clear();
      game.vitals[res] = {c.v, c.ok};
      host->Step();
      const std::string fn = std::string(res) == "es" ? "shield" : res;
      EXPECT_EQ(lua("local c, m = player." + fn + "() return c, m, player." + fn + "_pct()"),
                c.want)
          << res << " " << c.v.Current << "/" << c.v.Max << " ok=" << c.ok;
      // The other two stay unread.
      for (const char* other : {"life", "mana", "shield"}) {
        if (other == fn) continue;
        EXPECT_EQ(lua(std::string("local c, m = player.") + other + "() return c, m, player." +
                      other + "_pct()"),
                  "0 0 100");
      }
    }
  }
}

TEST_F(GameApi, PositionAndGrid) {
  struct {
    StateSource::Pos pos;
    std::string want;
  } cases[] = {
      {{1000, 1000, true}, "1000 1000 true 92 92 true"},
      {{0, 0, false}, "0 0 false 0 0 false"},
      // The source's values are served beside a false flag.
      {{5, -10.869565f, false}, "5 -10.869565010071 false 0.46 -0.99999998092651 false"},
  };
  write("x.lua", "");
  start(gameOptions());
  for (const auto& c : cases) {
    game.pos = c.pos;
    host->Step();
    EXPECT_EQ(lua("local x, y, ok = player.pos() return x, y, ok, player.grid()"), c.want);
  }
}

TEST_F(GameApi, LevelAndExperience) {
  game.progress = {92, 2350000000, 2268549086, 2455921256, 100};
  game.progressOK = true;
  startGame();
  EXPECT_EQ(lua("return player.level()"), "92 100 true");
  EXPECT_EQ(lua("return player.xp()"), "2350000000 2268549086 2455921256 true");
  game.progress = {};
  game.progressOK = false;
  host->Step();
  EXPECT_EQ(lua("local l, m, ok = player.level() return l, m, ok, player.xp()"),
            "0 0 false 0 0 0 false");
}

TEST_F(GameApi, BuffRecordsInOrder) {
  game.buffs = {{"player_aura_grace", 0, 0, true, 0, 720897},
                {"frenzy_charge", 8, 10, false, 3, 720898}};
  game.buffsOK = true;
  startGame();
  EXPECT_EQ(lua("local l, ok = buffs.all() local b = l[2] "
                "return #l, ok, l[1].name, l[1].permanent, b.name, b.time_left, b.total_time, "
                "b.permanent, b.charges, b.def"),
            "2 true player_aura_grace true frenzy_charge 8 10 false 3 nil");
  EXPECT_EQ(lua("local n = 0 for _ in pairs(buffs.all()[1]) do n = n + 1 end return n"), "5");
  // Every call hands out fresh tables.
  EXPECT_EQ(lua("buffs.all()[1].name = 'x' return buffs.all()[1].name, buffs.all() ~= buffs.all()"),
            "player_aura_grace true");
}

TEST_F(GameApi, HasAndTimeLeftChooseAmongBuffsOfOneName) {
  auto timed = [](const char* name, float left) { return game::Buff{name, left, 10, false, 0, 0}; };
  auto permanent = [](const char* name) { return game::Buff{name, 0, 0, true, 0, 0}; };
  struct {
    std::vector<game::Buff> buffs;
    bool ok;
    std::string call;
    std::string want;
  } cases[] = {
      {{timed("a", 5), permanent("a"), timed("a", 9)}, true, "time_left('a')", "0 true true true"},
      {{timed("a", 5), timed("a", 9), timed("a", 9)}, true, "time_left('a')", "9 false true true"},
      {{timed("b", 5), timed("a", 2)}, true, "time_left('a')", "2 false true true"},
      {{timed("a", 5)}, true, "time_left('A')", "0 false false true"},   // case matters
      {{timed("a", 5)}, true, "time_left('b')", "0 false false true"},
      {{timed("a", 5)}, true, "has('a')", "true true"},
      {{timed("a", 5)}, true, "has('a ')", "false true"},
      {{timed("a", 5)}, true, "has('a\\0junk')", "false true"},  // a zero byte does not end a name
      {{timed("5", 1)}, true, "has(5)", "true true"},            // a number is read as its text
      {{}, true, "has('a')", "false true"},
      // An unreadable list answers not found, whatever the source left in it.
      {{timed("frenzy_charge", 5)}, false, "has('frenzy_charge')", "false false"},
      {{}, false, "time_left('a')", "0 false false false"},
  };
  write("x.lua", "");
  start(gameOptions());
  for (const auto& c : cases) {
    game.buffs = c.buffs;
    game.buffsOK = c.ok;
    host->Step();
    EXPECT_EQ(lua("return buffs." + c.call), c.want) << c.call;
  }
  EXPECT_EQ(lua("buffs.has()"),
            "error: test:1: bad argument #1 to 'has' (string expected, got no value)");
  EXPECT_EQ(lua("buffs.time_left({})"),
            "error: test:1: bad argument #1 to 'time_left' (string expected, got table)");
}

TEST_F(GameApi, TheSheetRecord) {
  game::PlayerStats& s = game.stats;
  s.HPMax = 2450;
  s.MPMax = 610;
  s.ESMax = 320;
  s.Armour = 1840;
  s.Str = 142;
  s.Dex = 231;
  s.Int = 88;
  s.EvasionOK = false;
  s.Evasion = 7;
  s.KillCountOK = true;
  s.KillCount = 12;
  s.Spirit = 100;
  s.SpiritReserved = 60;
  s.SpiritOK = true;
  s.FireRes = -7;
  s.ColdRes = 34;
  s.LightRes = 42;
  s.ChaosRes = 0;
  s.ResOK = true;
  s.ResDisagreed = true;
  s.MoveSpeedPct = 118;
  s.ItemRarity = 64;
  s.ItemQuantity = 21;
  game.statsOK = true;
  startGame();
  const std::string dump =
      "local t, ok = stats.all() local keys = {} "
      "for k, v in pairs(t) do "
      "  if type(v) == 'table' then v = v.value .. '/' .. v.cap .. '/' .. tostring(v.cap_known) "
      "    .. '/' .. tostring(v.ok) end "
      "  keys[#keys + 1] = k .. '=' .. tostring(v) end "
      "table.sort(keys) return ok, #keys, table.concat(keys, ' ')";
  EXPECT_EQ(lua(dump),
            "true 23 armour=1840 chaos=0/0/false/true cold=34/0/false/true dex=231 es_max=320 "
            "evasion=7 evasion_ok=false fire=-7/0/false/true fresh=true hp_max=2450 int=88 "
            "item_quantity=21 item_rarity=64 kill_count=12 kill_count_ok=true "
            "lightning=42/0/false/true mana_max=610 move_speed_pct=118 res_disagreed=true "
            "spirit=100 spirit_ok=true spirit_reserved=60 str=142");
  // The next pass, within the 2 s interval, serves the same sheet, no longer fresh.
  clock.Advance(50ms);
  host->Step();
  EXPECT_EQ(lua("local t, ok = stats.all() return t.fresh, t.hp_max, ok"), "false 2450 true");
}

TEST_F(GameApi, Resistances) {
  game.stats.FireRes = -7;
  game.stats.ColdRes = 34;
  game.stats.LightRes = 42;
  game.stats.ChaosRes = -60;
  game.stats.ResOK = true;
  game.statsOK = true;
  startGame();
  struct {
    std::string element;
    std::string want;
  } cases[] = {
      {"'fire'", "-7 0 false true"},
      {"'cold'", "34 0 false true"},
      {"'lightning'", "42 0 false true"},
      {"'light'", "42 0 false true"},
      {"'chaos'", "-60 0 false true"},
  };
  for (const auto& c : cases) EXPECT_EQ(lua("return stats.res(" + c.element + ")"), c.want);
  const std::string refused =
      "error: test:1: bad argument #1 to 'res' (want \"fire\", \"cold\", \"lightning\" or "
      "\"chaos\")";
  for (const char* bad : {"'Fire'", "'fire\\0'", "''", "1", "'lightning '"}) {
    EXPECT_EQ(lua(std::string("stats.res(") + bad + ")"), refused) << bad;
  }
  EXPECT_EQ(lua("stats.res()"),
            "error: test:1: bad argument #1 to 'res' (string expected, got no value)");
  // The four values are read while ResOK is false, but not ok.
  game.stats.ResOK = false;
  clock.Advance(3s);
  host->Step();
  EXPECT_EQ(lua("return stats.res('fire')"), "-7 0 false false");
}

TEST_F(GameApi, NoSheetEverRead) {
  game.stats.FireRes = 50;  // served with a failed read: never shown
  startGame();
  EXPECT_EQ(lua("return stats.available(), stats.res('fire')"), "false 0 0 false false");
  EXPECT_EQ(lua("local t, ok = stats.all() return ok, t.hp_max, t.fresh, t.fire.value, t.fire.ok"),
            "false 0 false 0 false");
}

TEST_F(GameApi, FlaskRecords) {
  auto flask = [](std::int32_t slot, const char* kind, std::int64_t charges, std::int64_t perUse) {
    game::Flask f;
    f.GridX = slot;
    f.Kind = kind;
    f.Charges = charges;
    f.PerUse = perUse;
    f.Path = std::string("Metadata/Items/Flasks/") + kind;
    f.Entity = 99;
    return f;
  };
  game.flasks = {flask(0, "life", 65, 10), flask(9, "mana", 65, 8), flask(8, "mana", 30, 0),
                 flask(-1, "life", -5, 10)};
  startGame();
  const std::string row =
      "local f = flasks.all()[%d] return f.key, f.slot, f.kind, f.charges, f.per_use, f.path, "
      "f.uses, f.grid_y, f.entity";
  struct {
    int i;
    std::string want;
  } cases[] = {
      {1, "1 1 life 65 10 Metadata/Items/Flasks/life 6 nil nil"},
      {2, " 10 mana 65 8 Metadata/Items/Flasks/mana 8 nil nil"},    // slot 10 has no key
      {3, "9 9 mana 30 0 Metadata/Items/Flasks/mana 0 nil nil"},    // no uses without a cost
      {4, " 0 life -5 10 Metadata/Items/Flasks/life -1 nil nil"},   // rounded down
  };
  for (const auto& c : cases) EXPECT_EQ(lua(base::Sprintf(row, c.i)), c.want) << c.i;
  EXPECT_EQ(lua("return #flasks.all(), select('#', flasks.all())"), "4 1");
  EXPECT_EQ(lua("return flasks.for_kind('mana').slot, flasks.for_kind('life').slot"), "10 1");
  EXPECT_EQ(lua("return flasks.for_kind('Life'), flasks.for_kind('mana\\0'), flasks.for_kind('')"),
            "nil nil nil");
  EXPECT_EQ(lua("flasks.for_kind()"),
            "error: test:1: bad argument #1 to 'for_kind' (string expected, got no value)");
}

}  // namespace
}  // namespace skylark::plugin
