// The historian's record vocabulary: one event, the running tallies, the statistics of one
// visited zone, and the snapshot readers get (include events/historian.h, which offers these
// with the historian itself).
//
// An EventsSnapshot is a plain value. Its two lists are shared, immutable and never null: the
// historian hands the same list objects to every snapshot taken until something changes them, and
// a later change builds new lists, so a reader may keep an old snapshot's lists as long as it
// likes without any lock. A default-constructed snapshot is the empty history: no events, no
// zones, zero counters and series of 60 zeros.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skylark::events {

inline constexpr int eventRingCap = 512;  // events kept
inline constexpr int seriesLen = 60;      // seconds in each series
inline constexpr int zoneStatCap = 64;    // zones kept
inline constexpr int rarityCount = 4;     // rarities counted: normal, magic, rare, unique

// The kinds of event.
inline constexpr std::string_view kindAppeared = "appeared";
inline constexpr std::string_view kindDied = "died";
inline constexpr std::string_view kindCast = "cast";
inline constexpr std::string_view kindDamage = "damage";
inline constexpr std::string_view kindPlayerDied = "player_died";
inline constexpr std::string_view kindZone = "zone";

// One happening. Monster fields are empty or zero for the player's and the zone's events.
struct Event {
  std::string Kind;  // one of the kinds above
  double At = 0;     // seconds, the time of the observation that produced it
  std::uint64_t Addr = 0;
  std::uint32_t ID = 0;
  std::string Name, Path, Class, Rarity;
  float X = 0, Y = 0;
  std::string Skill;          // "cast": the skill being cast
  bool AtMe = false;          // "cast": aimed at the player
  std::int32_t Amount = 0;    // "damage": life plus energy shield lost
  bool Inferred = false;      // "died": inferred from the monster's disappearance
  std::uint64_t Zone = 0;     // the area id the event happened in
};

// Running counters; each ...Zone counter restarts when a zone starts.
struct Tally {
  int Kills = 0, KillsZone = 0;          // "died"
  int Casts = 0, CastsZone = 0;          // "cast"
  int CastsAtMe = 0, CastsAtMeZone = 0;  // "cast" aimed at the player
  int Appeared = 0, AppearedZone = 0;    // "appeared"
  int Deaths = 0, DeathsZone = 0;        // "player_died"
  std::int64_t DamageTaken = 0, DamageTakenZone = 0;  // sum of "damage" amounts
  double ZoneStart = 0;    // when the current zone started
  double ZoneElapsed = 0;  // seconds in the current zone, as of the snapshot
  // Kills by rarity: 0 "normal", 1 "magic", 2 "rare", 3 "unique"; other rarities count in
  // Kills only.
  std::array<int, rarityCount> KillsByRarity{};
  std::array<int, rarityCount> KillsByRarityZone{};
};

// One visited zone.
struct ZoneStat {
  std::uint64_t Zone = 0;
  double EnteredAt = 0;
  double Elapsed = 0;  // set when the zone is left; the current zone's runs on in snapshots
  int Kills = 0;
  std::int64_t DamageTaken = 0;
  int Deaths = 0;       // player deaths
  int CastsAtMe = 0;
  int RaresSeen = 0;    // "appeared" of rarity "rare"
  int UniquesSeen = 0;  // "appeared" of rarity "unique"
};

using EventList = std::shared_ptr<const std::vector<Event>>;
using ZoneList = std::shared_ptr<const std::vector<ZoneStat>>;

// The shared empty lists every default snapshot starts with.
inline const EventList& noEvents() {
  static const EventList empty = std::make_shared<const std::vector<Event>>();
  return empty;
}
inline const ZoneList& noZones() {
  static const ZoneList empty = std::make_shared<const std::vector<ZoneStat>>();
  return empty;
}

// What readers get.
struct EventsSnapshot {
  EventList Events = noEvents();  // the kept events, newest first; at most eventRingCap
  struct Tally Tally;             // with ZoneElapsed filled in
  ZoneList Zones = noZones();     // oldest first, at most zoneStatCap; the last is the current
  // Per second, oldest first; the last entry is the current second.
  std::array<std::int32_t, seriesLen> KillsSeries{};
  std::array<std::int64_t, seriesLen> DamageSeries{};
  double Since = 0;  // the time of the first observation
  double At = 0;     // the latest time observed
};

}  // namespace skylark::events
