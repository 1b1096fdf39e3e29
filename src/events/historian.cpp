#include "events/historian.h"

namespace skylark::events {

// Observation is not built yet: the historian records nothing, so every reader sees an empty
// history and zero tallies.
std::vector<Event> Historian::ObserveEntities(const std::vector<game::Entity>&, bool,
                                              std::uint64_t, double) {
  return {};
}

std::vector<Event> Historian::ObserveVitals(std::int32_t, std::int32_t, std::int32_t,
                                            std::int32_t, bool, double) {
  return {};
}

EventsSnapshot Historian::Snapshot() {
  std::lock_guard<std::mutex> lock(mu);
  EventsSnapshot s;
  s.Tally = tally;
  s.KillsSeries.assign(seriesLen, 0);
  s.DamageSeries.assign(seriesLen, 0);
  return s;
}

}  // namespace skylark::events
