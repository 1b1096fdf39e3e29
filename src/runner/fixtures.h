// The scripted game's fixtures, built around the scripted player position: the character
// sheet, the buff list, the thirteen entity rows with the rare's cast window, the landmarks and
// the two stub routes. Each is a pure function of its arguments.
#pragma once

#include "runner/namespaces.h"

#include <cstdint>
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

// The --entities rows on a tick around the player at (x, y), after the cast window, movement,
// damage, the entity rules and the hiding of unspawned monsters, as the flags ask.
std::vector<skylark::game::Entity> fixtureEntities(const Flags& f, std::int64_t tick, float x,
                                                   float y);

// The landmark rows among rows (those with a landmark kind), followed by the two map-layout
// rows.
std::vector<skylark::game::Entity> fixtureLandmarks(const std::vector<skylark::game::Entity>& rows,
                                                    float x, float y);

// The two stub routes, "travel" to the waypoint and "chests" to the strongbox.
std::vector<skylark::game::Route> fixtureRoutes(float x, float y);

}  // namespace larkbench
