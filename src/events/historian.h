// The event history: the Historian turns successive game observations into events (a monster
// appeared, died or started a cast; the player took damage or died; the player entered another
// zone), keeps the newest eventRingCap of them, running tallies for the run and the current zone,
// the statistics of the last zoneStatCap zones and per-second series of kills and damage over the
// last seriesLen seconds, and hands readers all of it as one EventsSnapshot (events/records.h).
//
// Its owner feeds it once per tick; it never reads the game itself. Every operation takes the one
// lock, so feeding and reading may happen on different threads.
//
// Time: every observation carries `at`, seconds on the feeder's clock, meant to be finite and not
// negative; its whole seconds (rounded down) index the series. An `at` that is NaN, infinite or
// negative is no time at all: that observation is still compared and recorded, but it is taken to
// happen at the latest time seen so far (0 before any), and it neither sets the first time nor
// advances the clock or the series. A time earlier than one already seen is kept on its events but
// moves nothing back.
//
// Counters and per-second buckets stop at their type's largest value instead of overflowing.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "events/diff.h"
#include "events/records.h"
#include "game/records.h"

namespace skylark::events {

class Historian {
 public:
  Historian();
  Historian(const Historian&) = delete;
  Historian& operator=(const Historian&) = delete;

  // Feeds the current monster list (ok: it could be read) of area zone (0: unreadable) at time
  // at. Returns the events this observation produced, in the order they were recorded: the "zone"
  // event first when the area changed. An unreadable list, or zone 0, changes nothing but the
  // clock; the first readable list starts the zone and becomes the baseline without events.
  std::vector<Event> ObserveEntities(const std::vector<game::Entity>& rows, bool ok,
                                     std::uint64_t zone, double at);
  // Feeds the player's current and maximum life and energy shield (ok: life could be read),
  // compared in the zone last known. Returns the events produced.
  std::vector<Event> ObserveVitals(std::int32_t life, std::int32_t lifeMax, std::int32_t es,
                                   std::int32_t esMax, bool ok, double at);
  // All of the history. Between two observations every call returns the same record, lists
  // included; the event list is rebuilt only after an event was recorded.
  EventsSnapshot Snapshot();

 private:
  double touch(double at);
  void startZone(std::uint64_t zone, double at);
  Event changeZone(std::uint64_t zone, double at);
  void record(const Event& ev);

  std::mutex mu;

  std::vector<Event> ring;  // up to eventRingCap slots, filled in turn from the front
  std::size_t head = 0;     // next slot to write
  std::size_t n = 0;        // events held

  struct Tally tally;
  std::vector<ZoneStat> zones;  // oldest first; the last is the current zone
  std::uint64_t zone = 0;       // the current area id; 0 before the first zone

  tracked prevEnts;
  vitals prevVitals;

  // Buckets indexed by whole second modulo seriesLen.
  std::array<std::int32_t, seriesLen> kills{};
  std::array<std::int64_t, seriesLen> dmg{};
  std::int64_t seriesSec = 0;  // the whole second last advanced to
  bool seriesOn = false;

  double since = 0;
  double latest = 0;  // the largest time observed
  bool sinceSet = false;
  bool seeded = false;  // the first monster list has been taken

  std::uint64_t gen = 0;       // observations
  std::uint64_t ringGen = 0;   // events recorded
  std::uint64_t cacheGen = 0;  // the gen cache was built at
  std::uint64_t evGen = 0;     // the ringGen evCache was built at
  bool cacheBuilt = false;
  EventsSnapshot cache;
  EventList evCache;  // null until first built
};

}  // namespace skylark::events
