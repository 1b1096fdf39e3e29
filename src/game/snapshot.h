// The host's copy of the game for one tick pass. It is rebuilt from zero at the start of every
// pass; every plugin function that reads the game reads this copy, so all reads within one pass
// see the same game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/chrono.h"
#include "game/records.h"

namespace skylark::game {

struct Snapshot {
  bool OK = false;
  std::uint64_t AreaID = 0;
  Vitals Life, Mana, Shield;
  bool LifeOK = false, ManaOK = false, ShieldOK = false;
  float X = 0, Y = 0;
  bool PosOK = false;
  bool Focused = false;
  bool MapOpen = false;
  bool TacOpen = false;
  std::vector<Flask> Flasks;
  std::vector<Entity> Entities;
  bool EntitiesOK = false;
  bool AreaChanged = false;
  std::chrono::nanoseconds Uptime{0};
  game::Progress Progress;
  bool ProgressOK = false;
  std::vector<Buff> Buffs;
  bool BuffsOK = false;
  PlayerStats Stats;
  bool StatsOK = false;
  bool PanelOpen = false;
  bool PanelStateOK = false;
  std::vector<Entity> Landmarks;
  bool LandmarksOK = false;
  std::vector<Route> Routes;
  bool RoutesOK = false;
  std::string RoutesNote;
};

}  // namespace skylark::game
