// Terrain fixtures: zone walkability grids a plugin's terrain functions can be run against
// offline, from a built-in name or a .terrain.gz file.
#pragma once

#include <memory>
#include <string>

#include "base/error.h"
#include "game/records.h"

namespace skylark::terrainfix {

struct Loaded {
  std::string name;                        // the fixture's name
  std::shared_ptr<const game::Terrain> grid;
  base::MaybeError err;
};

// Loads a built-in fixture by name, or a .terrain.gz file by path.
Loaded loadTerrainFixture(const std::string& nameOrPath);

}  // namespace skylark::terrainfix
