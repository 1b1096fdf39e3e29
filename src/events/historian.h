// The event history: the historian turns successive game observations into events, running
// tallies, per-zone statistics and per-second series, and hands readers all of it as one
// EventsSnapshot.
//
// This is the historian's record vocabulary and its interface; the observation logic that fills
// it lives in events.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "game/records.h"

namespace skylark::events {

inline constexpr int eventRingCap = 512;
inline constexpr int seriesLen = 60;
inline constexpr int zoneStatCap = 64;
inline constexpr int rarityCount = 4;

struct Event {
  std::string Kind;  // "appeared", "died", "cast", "damage", "player_died", "zone"
  double At = 0;
  std::uint64_t Addr = 0;
  std::uint32_t ID = 0;
  std::string Name, Path, Class, Rarity;
  float X = 0, Y = 0;
  std::string Skill;
  bool AtMe = false;
  std::int32_t Amount = 0;
  bool Inferred = false;
  std::uint64_t Zone = 0;
};

struct Tally {
  int Kills = 0, KillsZone = 0;
  int Casts = 0, CastsZone = 0;
  int CastsAtMe = 0, CastsAtMeZone = 0;
  int Appeared = 0, AppearedZone = 0;
  int Deaths = 0, DeathsZone = 0;
  std::int64_t DamageTaken = 0, DamageTakenZone = 0;
  double ZoneStart = 0;
  double ZoneElapsed = 0;
  std::array<int, rarityCount> KillsByRarity{};
  std::array<int, rarityCount> KillsByRarityZone{};
};

struct ZoneStat {
  std::uint64_t Zone = 0;
  double EnteredAt = 0;
  double Elapsed = 0;
  int Kills = 0;
  std::int64_t DamageTaken = 0;
  int Deaths = 0;
  int CastsAtMe = 0;
  int RaresSeen = 0;
  int UniquesSeen = 0;
};

struct EventsSnapshot {
  std::vector<Event> Events;  // newest first
  struct Tally Tally;
  std::vector<ZoneStat> Zones;  // oldest first
  std::vector<std::int32_t> KillsSeries;
  std::vector<std::int64_t> DamageSeries;
  double Since = 0;
  double At = 0;
};

class Historian {
 public:
  Historian() = default;
  // Feeds the current monster list (ok: it could be read) in zone at time at; returns the
  // events this observation produced, in the order they were recorded.
  std::vector<Event> ObserveEntities(const std::vector<game::Entity>& rows, bool ok,
                                     std::uint64_t zone, double at);
  // Feeds the player's life and energy shield; returns the events produced.
  std::vector<Event> ObserveVitals(std::int32_t life, std::int32_t lifeMax, std::int32_t es,
                                   std::int32_t esMax, bool ok, double at);
  EventsSnapshot Snapshot();

 private:
  std::mutex mu;
  struct Tally tally;
};

}  // namespace skylark::events
