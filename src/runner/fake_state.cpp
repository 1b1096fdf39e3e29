/*
 * Answers the host's state reads from the flags: the constructor takes life, mana, shield,
 * position, belt and entity serving from them, and reread takes one again after a scenario changed
 * it. Life is a base value with --hit-every's hits worked out at each read from the tick stored in
 * hitFrom; hitPlayer, healPlayer and setLifeMax start from the life read now and make their result
 * the new base. AreaID derives the zone from --zone-at and the last two portals recorded by
 * portal. With --not-ok every read reports unreadable or returns an error.
 */
#include "runner/fake_state.h"

#include "base/saturate.h"
#include "runner/experience_table.h"
#include "runner/fixtures.h"

namespace larkbench {

// On a scale of 1000: 95.59 gives 955.9, truncated to 955; -0.19 gives -1; saturated to the int32
// range.
std::int32_t pctOf(double percent) { return base::Saturate<std::int32_t>(percent * 10); }

std::vector<game::Flask> fixtureFlasks() {
  game::Flask lifeFlask;
  lifeFlask.Path = "Metadata/Items/Flasks/FourFlaskLife2";
  lifeFlask.Kind = "life";
  lifeFlask.Charges = 65;
  lifeFlask.PerUse = 10;
  game::Flask manaFlask;
  manaFlask.GridX = 1;
  manaFlask.Path = "Metadata/Items/Flasks/FourFlaskMana2";
  manaFlask.Kind = "mana";
  manaFlask.Charges = 65;
  manaFlask.PerUse = 8;
  return {lifeFlask, manaFlask};
}

// Only a reference is kept, so reads see later changes to the flags.
fakeState::fakeState(const Flags& flags) : f(flags) {
  life = {pctOf(f.life), 1000};
  mana = {pctOf(f.mana), 1000};
  shield = {pctOf(f.shield), 1000};
  // A negative percent marks the shield unreadable while still storing its value, e.g. -1 is read
  // as -10 with ok false.
  shieldOK = f.shield >= 0;
  x = narrow(f.x);
  y = narrow(f.y);
  if (!f.noFlasks) flasks = fixtureFlasks();
  serveEntities = f.entities;
  // --zone-at's portal counts as the first, so a scenario's first portal is numbered 2.
  if (f.zoneAt > 0) portalsTaken = 1;
}

void fakeState::reread(std::string_view flag) {
  if (flag == "life") {
    // The percent is of the current maximum: 50 with a maximum of 400 gives 200; rebasing also
    // clears a death and restarts the hit count.
    rebaseLife(base::Saturate<std::int32_t>(f.life * (life.Max / 100.0)), life.Max);
  } else if (flag == "mana") {
    mana = {pctOf(f.mana), 1000};
  } else if (flag == "shield") {
    // A shield that turns unreadable keeps its last value: the historian is fed it whatever its
    // readability, and a drop to the unreadable -1 would count as damage taken.
    shieldOK = f.shield >= 0;
    if (shieldOK) shield = {pctOf(f.shield), 1000};
  } else if (flag == "x") {
    x = narrow(f.x);
  } else if (flag == "y") {
    y = narrow(f.y);
  } else if (flag == "no-flasks") {
    flasks = f.noFlasks ? std::vector<game::Flask>{} : fixtureFlasks();
  } else if (flag == "entities") {
    serveEntities = f.entities;
  } else if (flag == "hit-every") {
    // Rules that count ticks restart from the tick the scenario changed them.
    hitFrom = tick;
  } else if (flag == "damage") {
    rows.damageFrom = tick;
  } else if (flag == "ability-at") {
    rows.abilityFrom = tick;
  }
}

void fakeState::portal(std::int64_t start) {
  // The older portal is kept only when the new one starts later; one asked for with the same or an
  // earlier start replaces lastPortal alone, still taking the next number.
  if (lastPortal.start < start) previousPortal = lastPortal;
  lastPortal = {start, ++portalsTaken};
}

void fakeState::rebaseLife(std::int32_t current, std::int32_t max) {
  life = {current, max};
  // Hits already taken are in current, so the count starts over here.
  hitFrom = tick;
  dead = false;
}

void fakeState::hitPlayer(double pct) {
  const game::Vitals now = lifeAfterHits();
  // Worked in 64 bits so the subtraction cannot overflow; e.g. 900 of 1000 hit by 30 percent gives
  // 600, and below 0 is clamped to 0, which marks a death.
  const std::int64_t v =
      std::int64_t{now.Current} - base::Saturate<std::int32_t>(pct * (now.Max / 100.0));
  rebaseLife(static_cast<std::int32_t>(v < 0 ? 0 : v), now.Max);
  dead = life.Current == 0;
}

void fakeState::healPlayer(double pct) {
  const game::Vitals now = lifeAfterHits();
  const std::int64_t v =
      std::int64_t{now.Current} + base::Saturate<std::int32_t>(pct * (now.Max / 100.0));
  // Capped at the maximum, so a heal of 1e300 percent, saturated, only fills life.
  rebaseLife(static_cast<std::int32_t>(v > now.Max ? now.Max : v), now.Max);
}

void fakeState::setLifeMax(std::int32_t max) {
  const game::Vitals now = lifeAfterHits();
  // rebaseLife clears the death flag, so it is restored: a dead player stays dead under a new
  // maximum.
  const bool wasDead = dead;
  rebaseLife(now.Current > max ? max : now.Current, max);
  dead = wasDead;
}

bool fakeState::OK() { return !f.notOk; }

std::uint64_t fakeState::AreaID() {
  if (f.notOk) return 0;
  // The portal taken latest by now governs (on one tick, the scenario's); the k-th portal leads
  // to the k-th new zone.
  std::int64_t start = 0;
  std::uint64_t number = 0;
  // --zone-at counts only once its tick is reached, as portal number 1.
  if (f.zoneAt > 0 && f.zoneAt <= tick) start = f.zoneAt, number = 1;
  for (const portalTaken& p : {previousPortal, lastPortal}) {
    // A portal counts once started and wins over the choice so far when it starts at or after it;
    // on a tie lastPortal, looked at second, wins.
    if (p.number > 0 && p.start <= tick && (number == 0 || p.start >= start)) {
      start = p.start, number = p.number;
    }
  }
  if (number == 0) return startAreaID;
  // With --zone-at 5, ticks 5 and 6 read 0 and tick 7 the portal area.
  if (tick - start < 2) return 0;  // the load screen's two ticks
  return portalAreaID + number - 1;
}

game::Vitals fakeState::lifeAfterHits() const {
  if (dead) return {0, life.Max};
  // Hits start from hitFrom: with --hit-every 2 and no change, tick 4 is two hits of Max/20 = 50
  // each, so 1000 reads 900.
  if (f.hitEvery <= 0 || life.Max <= 0) return life;
  const std::int64_t since = tick - hitFrom;
  const std::int64_t hits = since > 0 ? since / f.hitEvery : 0;
  // In 128 bits, so that no tick number can overflow the product.
  __int128 v = life.Current - static_cast<__int128>(hits) * (life.Max / 20);
  // Hits never take life below 1 percent of the maximum: 10 of 1000, even from a --life of 0.
  const std::int32_t floor = life.Max / 100;
  if (v < floor) v = floor;
  if (v > INT32_MAX) v = INT32_MAX;
  return {static_cast<std::int32_t>(v), life.Max};
}

std::pair<game::Vitals, bool> fakeState::Vitals(const game::Resource& resource) {
  if (f.notOk) return {{}, false};
  if (resource == "life") return {lifeAfterHits(), true};
  if (resource == "mana") return {mana, true};
  if (resource == "es") return {shield, shieldOK};
  return {{}, false};
}

plugin::StateSource::Pos fakeState::PlayerPos() {
  if (f.notOk || f.posUnreadable) return {0, 0, false};
  return {x, y, true};
}

std::pair<std::vector<game::Entity>, bool> fakeState::Entities() {
  if (!serveEntities || f.notOk) return {{}, false};
  return {fixtureEntities(f, tick, x, y, rows), true};
}

std::pair<game::Progress, bool> fakeState::Progress() {
  if (f.level <= 0 || f.notOk) return {{}, false};
  game::Progress p;
  // Only the table lookup is capped: level 150 reports Level 150, LevelXP from entry 100 and
  // NextXP 0.
  int level = f.level > 100 ? 100 : f.level;  // the table ends at the level cap
  p.Level = f.level;
  p.XP = f.xp;
  p.LevelXP = experienceTable[level];
  p.NextXP = level < 100 ? experienceTable[level + 1] : 0;
  p.LevelMax = 100;
  return {p, true};
}

std::pair<std::vector<game::Buff>, bool> fakeState::Buffs() {
  if (f.buffsUnknown || f.notOk) return {{}, false};
  // A scenario's list wins over --buffs whether that flag is set or not.
  if (buffList) return {*buffList, true};
  if (!f.buffs) return {{}, true};
  return {fixtureBuffs(tick), true};
}

std::pair<game::PlayerStats, bool> fakeState::Stats() {
  if (!f.stats || f.notOk) return {{}, false};
  return {fixtureSheet(), true};
}

std::pair<bool, bool> fakeState::PanelOpen() {
  if (f.panelUnknown || f.notOk) return {false, false};
  return {f.panelOpen, true};
}

std::pair<std::vector<game::Flask>, base::MaybeError> fakeState::Flasks() {
  if (f.notOk) {
    return {{},
            base::Error("the game state is scripted unreadable (--not-ok), so the belt walk fails "
                        "as it would live")};
  }
  return {flasks, std::nullopt};
}

std::pair<std::vector<game::Entity>, bool> fakeState::Landmarks() {
  // Unreadable exactly when Entities is, since the landmarks are built from its rows.
  auto [rows, ok] = Entities();
  if (!ok) return {{}, false};
  return {fixtureLandmarks(rows, x, y), true};
}

plugin::Options::RoutesAnswer fakeState::Routes() {
  if (serveEntities && !f.notOk) return {fixtureRoutes(x, y), "", true};
  return {{}, "waiting for entities", false};
}

}  // namespace larkbench
