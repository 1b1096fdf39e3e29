#include "plugin/api_events.h"

#include <algorithm>
#include <cmath>

#include "base/saturate.h"
#include "events/historian.h"
#include "plugin/api.h"
#include "plugin/lua_read.h"
#include "plugin/host_api.h"
#include "plugin/plugin.h"
#include "plugin/record_fields.h"

namespace skylark::plugin {

namespace {

// The snapshot of the event history, and whether the embedder reported it live.
std::pair<events::EventsSnapshot, bool> history(Plugin& p) {
  const auto& f = p.host().options().Events;
  if (!f) return {events::EventsSnapshot{}, false};
  return f();
}


// An event as a table of all fifteen keys, whatever its kind.
void pushEvent(lua_State* L, const events::Event& e) {
  lua_createtable(L, 0, 15);
  setText(L, "kind", e.Kind);
  setNumber(L, "at", e.At);
  setNumber(L, "addr", static_cast<double>(e.Addr));
  setNumber(L, "id", e.ID);
  setText(L, "name", e.Name);
  setText(L, "path", e.Path);
  setText(L, "class", e.Class);
  setText(L, "rarity", e.Rarity);
  setNumber(L, "x", e.X);
  setNumber(L, "y", e.Y);
  setText(L, "skill", e.Skill);
  setBool(L, "at_me", e.AtMe);
  setNumber(L, "amount", e.Amount);
  setBool(L, "inferred", e.Inferred);
  setNumber(L, "zone", static_cast<double>(e.Zone));
}

int available(lua_State* L, Plugin& p) {
  const auto& f = p.host().options().Events;
  lua_pushboolean(L, f && f().second);
  return 1;
}

int recent(lua_State* L, Plugin& p) {
  double n = lua_isnoneornil(L, 1) ? events::eventRingCap : luaL_checknumber(L, 1);
  // Clamped in double before the fraction is dropped; NaN gives 0.
  n = std::clamp(std::isnan(n) ? 0.0 : n, 0.0, static_cast<double>(events::eventRingCap));
  const std::size_t want = base::Saturate<std::size_t>(n);
  auto [snap, ok] = history(p);
  const std::vector<events::Event>& evs = *snap.Events;
  const std::size_t count = std::min(want, evs.size());
  lua_createtable(L, static_cast<int>(count), 0);
  for (std::size_t i = 0; i < count; ++i) {
    pushEvent(L, evs[i]);
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

int since(lua_State* L, Plugin& p) {
  double t = luaL_checknumber(L, 1);
  auto [snap, ok] = history(p);
  const std::vector<events::Event>& evs = *snap.Events;  // newest first
  lua_newtable(L);
  int n = 0;
  for (auto it = evs.rbegin(); it != evs.rend(); ++it) {
    if (it->At > t) {
      pushEvent(L, *it);
      lua_rawseti(L, -2, ++n);
    }
  }
  return 1;
}

void pushRarities(lua_State* L, const std::array<int, events::rarityCount>& r) {
  lua_createtable(L, 0, 4);
  setNumber(L, "normal", r[0]);
  setNumber(L, "magic", r[1]);
  setNumber(L, "rare", r[2]);
  setNumber(L, "unique", r[3]);
}

int tally(lua_State* L, Plugin& p) {
  auto [snap, ok] = history(p);
  const events::Tally& t = snap.Tally;
  lua_createtable(L, 0, 16);
  setNumber(L, "kills", t.Kills);
  setNumber(L, "kills_zone", t.KillsZone);
  setNumber(L, "casts", t.Casts);
  setNumber(L, "casts_zone", t.CastsZone);
  setNumber(L, "casts_at_me", t.CastsAtMe);
  setNumber(L, "casts_at_me_zone", t.CastsAtMeZone);
  setNumber(L, "appeared", t.Appeared);
  setNumber(L, "appeared_zone", t.AppearedZone);
  setNumber(L, "deaths", t.Deaths);
  setNumber(L, "deaths_zone", t.DeathsZone);
  setNumber(L, "damage_taken", static_cast<double>(t.DamageTaken));
  setNumber(L, "damage_taken_zone", static_cast<double>(t.DamageTakenZone));
  setNumber(L, "zone_start", t.ZoneStart);
  setNumber(L, "zone_elapsed", t.ZoneElapsed);
  pushRarities(L, t.KillsByRarity);
  lua_setfield(L, -2, "kills_by_rarity");
  pushRarities(L, t.KillsByRarityZone);
  lua_setfield(L, -2, "kills_by_rarity_zone");
  return 1;
}

int zones(lua_State* L, Plugin& p) {
  auto [snap, ok] = history(p);
  const std::vector<events::ZoneStat>& zs = *snap.Zones;
  lua_createtable(L, static_cast<int>(zs.size()), 0);
  int n = 0;
  for (const events::ZoneStat& z : zs) {
    lua_createtable(L, 0, 9);
    setNumber(L, "zone", static_cast<double>(z.Zone));
    setNumber(L, "entered_at", z.EnteredAt);
    setNumber(L, "elapsed", z.Elapsed);
    setNumber(L, "kills", z.Kills);
    setNumber(L, "damage_taken", static_cast<double>(z.DamageTaken));
    setNumber(L, "deaths", z.Deaths);
    setNumber(L, "casts_at_me", z.CastsAtMe);
    setNumber(L, "rares_seen", z.RaresSeen);
    setNumber(L, "uniques_seen", z.UniquesSeen);
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

template <class Series>
void pushSeries(lua_State* L, const Series& s) {
  lua_createtable(L, static_cast<int>(s.size()), 0);
  int i = 0;
  for (auto v : s) {
    lua_pushnumber(L, static_cast<double>(v));
    lua_rawseti(L, -2, ++i);
  }
}

int series(lua_State* L, Plugin& p) {
  auto [snap, ok] = history(p);
  lua_createtable(L, 0, 2);
  pushSeries(L, snap.KillsSeries);
  lua_setfield(L, -2, "kills");
  pushSeries(L, snap.DamageSeries);
  lua_setfield(L, -2, "damage");
  return 1;
}

const ApiReg eventsFns[] = {
    {"available", available}, {"recent", recent}, {"since", since},
    {"tally", tally},         {"zones", zones},   {"series", series},
};

}  // namespace

void installEvents(lua_State* L, Plugin& p) { Register(L, p, "events", eventsFns); }

}  // namespace skylark::plugin
