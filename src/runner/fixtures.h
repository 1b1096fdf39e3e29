// The scripted game's fixtures, built around the scripted player position: the character
// sheet, the buff list, the thirteen entity rows with the rare's cast window, the landmarks and
// the two stub routes. Each is a pure function of its arguments.
#pragma once

#include "runner/namespaces.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/records.h"
#include "runner/flags.h"

namespace larkbench {

// The one tick length the fixture assumes for animation time, in seconds.
inline constexpr double fixtureTickSeconds = 0.05;

// A double narrowed to 32 bits, the way the game's records hold it: rounded to the nearest
// float, and a value beyond the float range becomes the infinity of its sign.
float narrow(double v);

// How many ticks a cast of animLen seconds lasts: the fewest ticks n, at least 1, whose time
// n × 0.05 s reaches animLen. An animation length typed as a multiple of 0.05 s so lasts exactly
// that many ticks (1.8 s is 36); any other length is rounded up to the next tick. animLen is
// the flag's own 64-bit value: narrowed to 32 bits first, most multiples would come out one
// tick too long. 0, negative and NaN lengths give 1.
std::int64_t castTicks(double animLen);

// The --stats character sheet.
skylark::game::PlayerStats fixtureSheet();

// The --buffs list on a tick: an aura, a charge stack, and a life-flask effect that runs from
// 3 s down to 0.05 s over the first 60 ticks of every 100 and is absent for the other 40.
std::vector<skylark::game::Buff> fixtureBuffs(std::int64_t tick);

// A cast a scenario started on one row: from tick start for ticks ticks.
struct scriptedCast {
  std::int64_t start = 0, ticks = 1;
  std::int32_t animID = 0;  // its own, so that a cast right after another is a new one
  double animLen = 0;       // seconds
  std::string skill;
  bool atMe = true;
  bool destOK = false;  // a landing point was given, in world coordinates
  double destX = 0, destY = 0;
};

// What a scenario did to one row, a fixture row or one it added.
struct rowChange {
  double dx = 0, dy = 0;   // moved by, from its place
  std::int64_t taken = 0;  // life taken by hits
  bool killed = false, vanished = false, stale = false;
  std::optional<scriptedCast> cast;
};

// A monster row a scenario added, and its offset from the player.
struct addedRow {
  skylark::game::Entity row;
  double dx = 0, dy = 0;
};

// What a scenario changed of the entity rows; the default is a run without one.
struct entityScript {
  // The ticks --damage and --ability-at count from (the tick a scenario set them).
  std::int64_t damageFrom = 0, abilityFrom = 0;
  std::vector<addedRow> added;                   // after the fixture's rows, in order added
  std::map<std::uint32_t, rowChange> changes;    // by ID
};

// The IDs of the fixture's rows, in row order.
const std::vector<std::uint32_t>& fixtureIDs();

// The monster template of that rarity, as the fixture's monster rows are built (Path and Rarity
// from it), at no place yet.
skylark::game::Entity monsterTemplate(const std::string& rarity);

// The --entities rows on a tick around the player at (x, y), after the cast window, movement,
// damage, the entity rules and the hiding of unspawned monsters, as the flags ask. A scenario's
// rows join the fixture's before the cast window, and its changes apply after the damage.
std::vector<skylark::game::Entity> fixtureEntities(const Flags& f, std::int64_t tick, float x,
                                                   float y, const entityScript& script = {});

// The landmark rows among rows (those with a landmark kind), followed by the two map-layout
// rows.
std::vector<skylark::game::Entity> fixtureLandmarks(const std::vector<skylark::game::Entity>& rows,
                                                    float x, float y);

// The two stub routes, "travel" to the waypoint and "chests" to the strongbox.
std::vector<skylark::game::Route> fixtureRoutes(float x, float y);

}  // namespace larkbench
