#include "runner/fixtures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/saturate.h"
#include "entrules/entrules.h"
#include "poikind/poikind.h"

namespace larkbench {

using skylark::game::Buff;
using skylark::game::Entity;
using skylark::game::PlayerStats;
using skylark::game::Route;

float narrow(double v) {
  // Halfway between the largest float and 2^128, where rounding to nearest would reach the
  // infinity anyway; converting a value beyond it is undefined, so it is answered here.
  constexpr double overflow = 0x1.ffffffp127;
  if (v >= overflow) return std::numeric_limits<float>::infinity();
  if (v <= -overflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

std::int64_t castTicks(double animLen) {
  if (!(animLen > 0)) return 1;
  std::int64_t n = base::Saturate<std::int64_t>(std::ceil(animLen / fixtureTickSeconds));
  // Past 2^52 ticks every whole number is not a double any more, and a tick more or less is
  // beyond any run; below it the quotient's rounding is corrected to the exact rule.
  if (n >= (std::int64_t{1} << 52)) return n;
  while (n > 1 && static_cast<double>(n - 1) * fixtureTickSeconds >= animLen) --n;
  while (static_cast<double>(n) * fixtureTickSeconds < animLen) ++n;
  return std::max<std::int64_t>(n, 1);
}

PlayerStats fixtureSheet() {
  PlayerStats s;
  s.HPMax = 2450;
  s.MPMax = 610;
  s.ESMax = 320;
  s.Armour = 1840;
  s.Str = 142;
  s.Dex = 231;
  s.Int = 88;
  s.EvasionOK = false;
  s.KillCountOK = false;
  s.Spirit = 100;
  s.SpiritReserved = 60;
  s.SpiritOK = true;
  s.FireRes = -7;
  s.ColdRes = 34;
  s.LightRes = 42;
  s.ChaosRes = 0;
  s.ResOK = true;
  s.ResDisagreed = false;
  s.MoveSpeedPct = 118;
  s.ItemRarity = 64;
  s.ItemQuantity = 21;
  s.Fresh = true;
  return s;
}

std::vector<Buff> fixtureBuffs(std::int64_t tick) {
  std::vector<Buff> out = {
      {"player_aura_grace", 0, 0, true, 0, 720897},
      {"frenzy_charge", 8, 10, false, 3, 720898},
  };
  const std::int64_t phase = (tick % 100 + 100) % 100;
  if (phase < 60) {
    out.push_back({"flask_effect_life_recovery",
                   narrow(3 - static_cast<double>(phase) * fixtureTickSeconds), 3, false, 0,
                   720899});
  }
  return out;
}

namespace {

// The fixture's addresses are its ids moved past the first page.
constexpr std::uint64_t addrBase = 4096;

// A row of either template at an offset from the player.
Entity placed(Entity e, std::uint32_t id, double dx, double dy, float x, float y) {
  e.ID = id;
  e.Addr = addrBase + id;
  e.X = narrow(static_cast<double>(x) + dx);
  e.Y = narrow(static_cast<double>(y) + dy);
  e.Z = 0;
  e.Dist = narrow(std::hypot(dx, dy));
  return e;
}

Entity monsterRow(const std::string& rarity) {
  Entity e;
  e.Alive = e.IsMonster = e.Hostile = e.Targetable = e.TargetableOK = e.LifeOK = true;
  e.ActorOK = e.Moving = e.Detailed = true;
  e.Class = "Monster";
  e.HP = 120;
  e.HPMax = 150;
  e.AnimID = -1;
  e.Path = "Metadata/Monsters/Fixture/Fixture" + rarity;
  e.Rarity = rarity;
  return e;
}

Entity objectRow(const char* cls, const char* path) {
  Entity e;
  e.AnimID = -1;
  e.Detailed = true;
  e.Class = cls;
  e.Path = path;
  return e;
}

// The rare's cast, when the cast window of --ability-at and --ability-every is open on tick
// (counted from the tick the scenario set them, 0 without one).
void castWindow(Entity& rare, const Flags& f, std::int64_t tick, float x, float y) {
  if (f.abilityAt <= 0 || tick < f.abilityAt) return;
  std::int64_t start = f.abilityAt;
  if (f.abilityEvery > 0) start += (tick - f.abilityAt) / f.abilityEvery * f.abilityEvery;
  const std::int64_t elapsed = tick - start;
  if (elapsed < 0 || elapsed >= castTicks(f.animLen)) return;
  rare.UsingAbility = true;
  rare.Moving = false;
  rare.AnimID = 4242;
  rare.AnimLen = narrow(f.animLen);
  rare.AnimElapsed = narrow(static_cast<double>(elapsed) * fixtureTickSeconds);
  rare.CastAtMe = true;
  rare.CastDestX = narrow(static_cast<double>(x) + 30);
  rare.CastDestY = y;
  rare.CastDestOK = true;
  rare.CastSkillLive = "Fixture Overhead Smash";
}

// --movement: a facing for each of the first four rows and, while it walks, a destination.
void move(std::vector<Entity>& rows) {
  static constexpr struct {
    float bearing;
    double ddx, ddy;
  } moves[] = {
      {std::numbers::pi_v<float>, -80, -80},
      {0.5f, 0, 0},  // row 2 stands
      {0.3f, 120, -60},
      {2.4f, -50, 10},
  };
  for (std::size_t i = 0; i < std::size(moves); ++i) {
    Entity& e = rows[i];
    e.Bearing = moves[i].bearing;
    e.BearingOK = e.MoveOK = true;
    if (e.Moving) {
      e.DestX = narrow(static_cast<double>(e.X) + moves[i].ddx);
      e.DestY = narrow(static_cast<double>(e.Y) + moves[i].ddy);
      e.DestOK = true;
      e.MoveSpeed = 11;
    } else {
      e.MoveSpeed = 0;
    }
  }
}

// --damage: d taken off every monster's life for every tick so far, down to 0.
void damage(std::vector<Entity>& rows, std::int64_t d, std::int64_t tick) {
  for (Entity& e : rows) {
    if (!e.IsMonster || !e.LifeOK) continue;
    // In 128 bits: d and tick are each at most 64-bit, so the product cannot overflow.
    const __int128 hp = static_cast<__int128>(e.HP) - static_cast<__int128>(d) * tick;
    e.HP = hp <= 0 ? 0 : hp > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(hp);
  }
}

// A cast of a scenario's, while its window is open on tick.
void scripted(Entity& e, const scriptedCast& c, std::int64_t tick) {
  const std::int64_t elapsed = tick - c.start;
  if (elapsed < 0 || elapsed >= c.ticks) return;
  e.UsingAbility = true;
  e.Moving = false;
  e.AnimID = c.animID;
  e.AnimLen = narrow(c.animLen);
  e.AnimElapsed = narrow(static_cast<double>(elapsed) * fixtureTickSeconds);
  e.CastAtMe = c.atMe;
  e.CastDestOK = c.destOK;
  e.CastDestX = c.destOK ? narrow(c.destX) : 0;
  e.CastDestY = c.destOK ? narrow(c.destY) : 0;
  e.CastSkillLive = c.skill;
}

// A row whose detail was not read: identity, path, class, name and place stay.
void stale(Entity& e) {
  Entity bare;
  bare.ID = e.ID;
  bare.Addr = e.Addr;
  bare.Class = e.Class;
  bare.Path = e.Path;
  bare.Name = e.Name;
  bare.IsNamed = e.IsNamed;
  bare.Rarity = e.Rarity;
  bare.IsMonster = e.IsMonster;
  bare.Hostile = e.Hostile;
  bare.Asleep = e.Asleep;
  bare.X = e.X;
  bare.Y = e.Y;
  bare.Z = e.Z;
  bare.Dist = e.Dist;
  bare.AnimID = -1;
  e = bare;
}

// A scenario's changes to the rows: hits, deaths, stale rows and casts; vanished rows go.
void applyChanges(std::vector<Entity>& rows, const entityScript& script, std::int64_t tick) {
  for (Entity& e : rows) {
    auto it = script.changes.find(e.ID);
    if (it == script.changes.end()) continue;
    const rowChange& c = it->second;
    if (c.taken > 0 && e.LifeOK) {
      const __int128 hp = static_cast<__int128>(e.HP) - c.taken;
      e.HP = hp <= 0 ? 0 : static_cast<std::int32_t>(hp);
    }
    if (c.killed) {
      e.HP = e.ES = 0;
      e.Alive = e.UsingAbility = e.Moving = false;
    }
    if (c.cast && !c.killed) scripted(e, *c.cast, tick);
    if (c.stale) stale(e);
  }
  std::erase_if(rows, [&script](const Entity& e) {
    auto it = script.changes.find(e.ID);
    return it != script.changes.end() && it->second.vanished;
  });
}

}  // namespace

const std::vector<std::uint32_t>& fixtureIDs() {
  static const std::vector<std::uint32_t> ids = {1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 20, 21, 16};
  return ids;
}

Entity monsterTemplate(const std::string& rarity) { return monsterRow(rarity); }

std::vector<Entity> fixtureEntities(const Flags& f, std::int64_t tick, float x, float y,
                                    const entityScript& script) {
  // A row at its offset, moved by what the scenario moved it.
  auto at = [&](Entity e, std::uint32_t id, double dx, double dy) {
    if (auto it = script.changes.find(id); it != script.changes.end()) {
      dx += it->second.dx;
      dy += it->second.dy;
    }
    return placed(std::move(e), id, dx, dy, x, y);
  };
  Entity second = monsterRow("normal");
  second.ES = 40;
  second.ESMax = 60;
  second.Moving = false;

  Entity rare = monsterRow("rare");
  rare.IsNamed = true;
  rare.Name = "Ulmarch, the Fixture Warden";
  rare.HP = 4200;
  rare.HPMax = 5000;
  rare.ES = rare.ESMax = 1500;
  rare.CastRadius = 24;
  rare.CastRadiusOK = true;
  rare.CastSkill = "Fixture Slam";

  Entity expedition = objectRow("Expedition", "Metadata/Monsters/LeagueExpeditionNew/ExpeditionBeast");
  expedition.Hostile = expedition.Alive = expedition.LifeOK = true;
  expedition.HP = expedition.HPMax = 90;

  Entity asleep = monsterRow("normal");
  asleep.Asleep = true;

  std::vector<Entity> rows = {
      at(monsterRow("normal"), 1, 100, 100),
      at(second, 2, -300, 250),
      at(monsterRow("normal"), 3, 700, -600),
      at(rare, 4, narrow(f.bossDist), 0),
      at(objectRow("Waypoint", "Metadata/MiscellaneousObjects/Waypoint"), 10, -420, -120),
      at(objectRow("Strongbox", "Metadata/Chests/StrongBoxes/Arcanist"), 11, 260, -380),
      at(objectRow("Shrine", "Metadata/Shrines/Diamond"), 12, -180, 520),
      at(objectRow("QuestObject", "Metadata/Terrain/Act1/Objects/Lever"), 13, 520, 340),
      at(objectRow("Stash", "Metadata/MiscellaneousObjects/Stash"), 14, -640, 60),
      at(expedition, 15, 380, 380),
      at(asleep, 20, -700, -520),
      at(asleep, 21, -740, -560),
      // A carrier entity of a monster affix: no class, no life, no actor.
      at(objectRow("", "Metadata/Monsters/MonsterMods/MonsterAuraPhysicalThorns1"), 16, -260,
             -260),
  };
  for (const addedRow& a : script.added) rows.push_back(at(a.row, a.row.ID, a.dx, a.dy));
  castWindow(rows[3], f, tick - script.abilityFrom, x, y);
  if (f.movement) move(rows);
  if (f.damage > 0) damage(rows, f.damage, tick - script.damageFrom);
  applyChanges(rows, script, tick);
  if (f.entityRules) {
    rows = entrules::Filter(std::move(rows), [](const Entity& e) -> const std::string& {
             return e.Path;
           }).first;
  }
  if (f.hideHidden) std::erase_if(rows, [](const Entity& e) { return skylark::game::HiddenMonster(e); });
  return rows;
}

namespace {
Entity layoutRow(std::uint64_t addr, std::uint32_t id, const char* cls, const char* path,
                 const char* name, double dx, double dy, float x, float y) {
  Entity e;
  e.Addr = addr;
  e.ID = id;
  e.Class = cls;
  e.Path = std::string("MapLayout/") + path;
  e.Name = name;
  e.AnimID = -1;
  e.Approximate = true;
  e.X = narrow(static_cast<double>(x) + dx);
  e.Y = narrow(static_cast<double>(y) + dy);
  e.Dist = narrow(std::hypot(dx, dy));
  return e;
}
}  // namespace

std::vector<Entity> fixtureLandmarks(const std::vector<Entity>& rows, float x, float y) {
  std::vector<Entity> out;
  for (const Entity& e : rows) {
    if (poikind::Of(e) != poikind::Kind::None) out.push_back(e);
  }
  // Landmarks taken from the map layout: their addresses lie beyond any entity's.
  out.push_back(layoutRow(0x4000000000000000ULL, 0, "MapTravel", "fixture_exit",
                          "way onward (map layout)", 2300, -1150, x, y));
  out.push_back(layoutRow(0x4000000000000001ULL, 1, "MapArena", "fixture_arena",
                          "arena (map layout)", -1600, 1900, x, y));
  return out;
}

std::vector<Route> fixtureRoutes(float x, float y) {
  struct routeOffsets {
    const char* kind;
    double off[10];
  };
  static const routeOffsets routes[] = {
      {"travel", {0, 0, -126, -24, -210, -72, -336, -102, -420, -120}},
      {"chests", {0, 0, 78, -76, 130, -228, 208, -323, 260, -380}},
  };
  std::vector<Route> out;
  for (const routeOffsets& s : routes) {
    Route r;
    r.Kind = s.kind;
    for (int i = 0; i < 10; i += 2) {
      r.Pts.push_back(static_cast<double>(x) + s.off[i]);
      r.Pts.push_back(static_cast<double>(y) + s.off[i + 1]);
    }
    r.Length = poikind::PathLength(r.Pts);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace larkbench
