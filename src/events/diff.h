// The historian's comparisons, kept apart from its bookkeeping: one list of monsters against the
// previous one, and one reading of the player's life and shield against the previous reading.
// Both are pure functions; the Historian (events/historian.h) records what they return.
//
// Monster rows are tracked when they are hostile monsters that are not hidden (asleep), keyed by
// (Addr, ID). A row is fresh when it was read in detail and its life or actor part was read;
// only fresh rows update what is known of a monster's life and casting, and only fresh rows of
// monsters already known can die or cast. Stale rows still move the monster.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "events/records.h"
#include "game/records.h"

namespace skylark::events {

struct entKey {
  std::uint64_t addr = 0;
  std::uint32_t id = 0;
  bool operator==(const entKey&) const = default;
};

struct entKeyHash {
  std::size_t operator()(const entKey& k) const {
    return std::hash<std::uint64_t>{}(k.addr) ^ (std::hash<std::uint32_t>{}(k.id) * 0x9E3779B97F4A7C15ull);
  }
};

// The compact copy of a monster kept between observations.
struct entLite {
  bool alive = false;
  bool everAlive = false;  // alive in some observation since it was first tracked
  bool lifeOK = false;
  std::int32_t hp = 0, hpMax = 0;
  bool usingAbility = false;
  std::int32_t animID = 0;
  std::string name, path, klass, rarity;
  float x = 0, y = 0;
};

// The tracked monsters of one observation, in the order of its rows (so anything derived from
// walking them, such as inferred deaths, comes out in a fixed order), with an index by key.
struct tracked {
  std::vector<std::pair<entKey, entLite>> list;
  std::unordered_map<entKey, std::size_t, entKeyHash> index;

  // The monster under k, or null.
  const entLite* find(const entKey& k) const;
};

struct entDiff {
  std::vector<Event> events;  // row events in row order, then inferred deaths
  tracked next;               // what to compare the next observation with
};

// A tracked monster that vanishes at or below this share of its maximum life is taken as killed.
inline constexpr double inferredDeathShare = 0.15;

// Compares the rows cur of area zone, observed at time at, with prev. A key that occurs in
// several rows of cur is tracked from its first row; the later ones are ignored, so a duplicated
// row cannot count a monster twice.
entDiff diffEntities(const tracked& prev, const std::vector<game::Entity>& cur, double at,
                     std::uint64_t zone);

// One reading of the player: current and maximum life and energy shield, whether life could be
// read, and the historian's zone at the time.
struct vitals {
  std::int32_t life = 0, lifeMax = 0, es = 0, esMax = 0;
  bool ok = false;
  std::uint64_t zone = 0;
};

// "damage" (the drop of life plus shield while both maxima stay the same) and "player_died" (life
// falling to 0 or below with a pool), when both readings are good and in the same zone. The drop
// is taken in 64 bits and clamped to the range of Amount, so no pair of readings can overflow.
std::vector<Event> diffVitals(const vitals& prev, const vitals& cur, double at);

}  // namespace skylark::events
