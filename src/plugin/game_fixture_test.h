// Test pieces for the game-state tables: a game whose every answer a test sets field by field,
// and a fixture that loads one plugin over it, runs tick passes and runs Lua in the plugin's
// state (InputFixture::run) to read what the tables answer.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/records.h"
#include "plugin/host.h"
#include "plugin/input_fixture_test.h"

namespace skylark::plugin::testing {

// Every StateSource answer is a field; the defaults are an unreadable game.
class tableGame : public StateSource {
 public:
  bool OK() override { return ok; }
  std::uint64_t AreaID() override { return area; }
  std::pair<game::Vitals, bool> Vitals(const game::Resource& resource) override {
    auto it = vitals.find(resource);
    return it == vitals.end() ? std::pair<game::Vitals, bool>{} : it->second;
  }
  Pos PlayerPos() override { return pos; }
  std::pair<std::vector<game::Entity>, bool> Entities() override { return {entities, entitiesOK}; }
  std::pair<game::Progress, bool> Progress() override { return {progress, progressOK}; }
  std::pair<std::vector<game::Buff>, bool> Buffs() override { return {buffs, buffsOK}; }
  std::pair<game::PlayerStats, bool> Stats() override { return {stats, statsOK}; }
  std::pair<bool, bool> PanelOpen() override { return panel; }
  std::pair<std::vector<game::Flask>, base::MaybeError> Flasks() override {
    return {flasks, beltErr};
  }

  bool ok = false;
  std::uint64_t area = 0;
  std::map<std::string, std::pair<game::Vitals, bool>> vitals;  // by resource
  Pos pos;
  std::vector<game::Entity> entities;
  bool entitiesOK = false;
  game::Progress progress;
  bool progressOK = false;
  std::vector<game::Buff> buffs;
  bool buffsOK = false;
  game::PlayerStats stats;
  bool statsOK = false;
  std::pair<bool, bool> panel{false, false};
  std::vector<game::Flask> flasks;
  base::MaybeError beltErr;
};

class GameFixture : public InputFixture {
 protected:
  // InputFixture's options with the scripted game.
  Options gameOptions() {
    Options o = options();
    o.State = &game;
    return o;
  }
  // Loads one empty plugin, x.lua, over o and runs one pass, so that the snapshot holds what
  // game serves now.
  void startWith(Options o) {
    write("x.lua", "");
    start(std::move(o));
    host->Step();
  }
  void startGame() { startWith(gameOptions()); }
  // Runs code in x.lua's state; see InputFixture::run.
  std::string lua(const std::string& code) { return run("x.lua", code); }

  tableGame game;
};

// A plain row: a hostile, living, awake monster with a position and life.
inline game::Entity monster(std::uint64_t addr, float x, float y, float dist) {
  game::Entity e;
  e.Addr = addr;
  e.X = x;
  e.Y = y;
  e.Dist = dist;
  e.IsMonster = e.Alive = e.Hostile = e.LifeOK = true;
  e.Class = "Monster";
  e.Path = "Metadata/Monsters/Test/Test";
  e.AnimID = -1;
  return e;
}

}  // namespace skylark::plugin::testing
