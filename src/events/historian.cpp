#include "events/historian.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "base/saturate.h"

namespace skylark::events {

namespace {

// Adds d (never negative) to v, stopping at the type's largest value.
template <class T>
void bump(T& v, T d = 1) {
  if (v > std::numeric_limits<T>::max() - d) {
    v = std::numeric_limits<T>::max();
  } else {
    v += d;
  }
}

// The bucket of whole second s, for any s.
std::size_t bucket(std::int64_t s) {
  std::int64_t r = s % seriesLen;
  return static_cast<std::size_t>(r < 0 ? r + seriesLen : r);
}

// The index of a rarity in the by-rarity counters, or -1 for a rarity not counted there.
int rarityIndex(const std::string& rarity) {
  int rank = game::rarityRank(rarity);  // 1 "normal" to 4 "unique", 0 otherwise
  return rank - 1;
}

}  // namespace

Historian::Historian() = default;

// Advances the clock to at and returns the time the observation is taken to happen at.
double Historian::touch(double at) {
  ++gen;
  if (!std::isfinite(at) || at < 0) return latest;
  if (!sinceSet) {
    since = at;
    sinceSet = true;
  }
  if (at > latest) latest = at;
  std::int64_t sec = base::SaturateFloor<std::int64_t>(at);
  if (!seriesOn) {
    seriesSec = sec;
    seriesOn = true;
  } else if (sec > seriesSec) {
    // Both are at least 0, so the gap cannot overflow.
    if (sec - seriesSec >= seriesLen) {
      kills.fill(0);
      dmg.fill(0);
    } else {
      for (std::int64_t s = seriesSec + 1; s <= sec; ++s) {
        kills[bucket(s)] = 0;
        dmg[bucket(s)] = 0;
      }
    }
    seriesSec = sec;
  }
  return at;
}

void Historian::startZone(std::uint64_t z, double at) {
  ZoneStat st;
  st.Zone = z;
  st.EnteredAt = at;
  zones.push_back(st);
  if (zones.size() > static_cast<std::size_t>(zoneStatCap)) zones.erase(zones.begin());
  zone = z;
  tally.KillsZone = 0;
  tally.CastsZone = 0;
  tally.CastsAtMeZone = 0;
  tally.AppearedZone = 0;
  tally.DeathsZone = 0;
  tally.DamageTakenZone = 0;
  tally.KillsByRarityZone.fill(0);
  tally.ZoneStart = at;
}

Event Historian::changeZone(std::uint64_t z, double at) {
  // A clock that went back must not leave a negative stay behind.
  if (!zones.empty()) zones.back().Elapsed = std::max(0.0, at - zones.back().EnteredAt);
  startZone(z, at);
  // Every live monster of the new zone is new to it.
  prevEnts = tracked{};
  Event ev;
  ev.Kind = kindZone;
  ev.At = at;
  ev.Zone = z;
  record(ev);
  return ev;
}

void Historian::record(const Event& ev) {
  ZoneStat* zs = zones.empty() ? nullptr : &zones.back();
  if (ev.Kind == kindCast) {
    bump(tally.Casts);
    bump(tally.CastsZone);
    if (ev.AtMe) {
      bump(tally.CastsAtMe);
      bump(tally.CastsAtMeZone);
      if (zs) bump(zs->CastsAtMe);
    }
  } else if (ev.Kind == kindDied) {
    bump(tally.Kills);
    bump(tally.KillsZone);
    if (int i = rarityIndex(ev.Rarity); i >= 0) {
      bump(tally.KillsByRarity[i]);
      bump(tally.KillsByRarityZone[i]);
    }
    if (seriesOn) bump(kills[bucket(seriesSec)]);
    if (zs) bump(zs->Kills);
  } else if (ev.Kind == kindDamage) {
    std::int64_t amount = ev.Amount;
    bump(tally.DamageTaken, amount);
    bump(tally.DamageTakenZone, amount);
    if (seriesOn) bump(dmg[bucket(seriesSec)], amount);
    if (zs) bump(zs->DamageTaken, amount);
  } else if (ev.Kind == kindAppeared) {
    bump(tally.Appeared);
    bump(tally.AppearedZone);
    if (zs && ev.Rarity == "rare") bump(zs->RaresSeen);
    if (zs && ev.Rarity == "unique") bump(zs->UniquesSeen);
  } else if (ev.Kind == kindPlayerDied) {
    bump(tally.Deaths);
    bump(tally.DeathsZone);
    if (zs) bump(zs->Deaths);
  }
  // The ring grows to its size as events come (a run without any builds none); once full,
  // assigning into a kept slot reuses its storage.
  if (ring.size() < static_cast<std::size_t>(eventRingCap)) {
    ring.push_back(ev);
  } else {
    ring[head] = ev;
  }
  head = (head + 1) % eventRingCap;
  if (n < static_cast<std::size_t>(eventRingCap)) ++n;
  ++ringGen;
}

std::vector<Event> Historian::ObserveEntities(const std::vector<game::Entity>& rows, bool ok,
                                              std::uint64_t zone, double at) {
  std::lock_guard<std::mutex> lock(mu);
  double t = touch(at);
  if (!ok || zone == 0) return {};
  std::vector<Event> out;
  if (this->zone == 0) {
    startZone(zone, t);
  } else if (zone != this->zone) {
    out.push_back(changeZone(zone, t));
  }
  if (!seeded) {
    prevEnts = diffEntities(tracked{}, rows, t, zone).next;
    seeded = true;
    return out;
  }
  entDiff d = diffEntities(prevEnts, rows, t, zone);
  prevEnts = std::move(d.next);
  for (const Event& ev : d.events) record(ev);
  if (out.empty()) return std::move(d.events);
  out.insert(out.end(), std::make_move_iterator(d.events.begin()),
             std::make_move_iterator(d.events.end()));
  return out;
}

std::vector<Event> Historian::ObserveVitals(std::int32_t life, std::int32_t lifeMax,
                                            std::int32_t es, std::int32_t esMax, bool ok,
                                            double at) {
  std::lock_guard<std::mutex> lock(mu);
  double t = touch(at);
  vitals cur{life, lifeMax, es, esMax, ok, zone};
  std::vector<Event> out = diffVitals(prevVitals, cur, t);
  prevVitals = cur;
  for (const Event& ev : out) record(ev);
  return out;
}

EventsSnapshot Historian::Snapshot() {
  std::lock_guard<std::mutex> lock(mu);
  if (cacheBuilt && cacheGen == gen) return cache;

  if (!evCache || evGen != ringGen) {
    auto list = std::make_shared<std::vector<Event>>();
    list->reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      list->push_back(ring[(head + eventRingCap - 1 - i) % eventRingCap]);
    }
    evCache = std::move(list);
    evGen = ringGen;
  }

  EventsSnapshot s;
  s.Events = evCache;
  auto zs = std::make_shared<std::vector<ZoneStat>>(zones);
  if (!zs->empty()) zs->back().Elapsed = latest - zs->back().EnteredAt;
  s.Zones = std::move(zs);
  for (int k = 0; k < seriesLen; ++k) {
    std::size_t b = bucket(seriesSec - (seriesLen - 1 - k));
    s.KillsSeries[k] = kills[b];
    s.DamageSeries[k] = dmg[b];
  }
  s.Tally = tally;
  if (zone != 0) s.Tally.ZoneElapsed = latest - tally.ZoneStart;
  s.Since = since;
  s.At = latest;

  cache = s;
  cacheGen = gen;
  cacheBuilt = true;
  return s;
}

}  // namespace skylark::events
