// The generator of the built-in terrain fixtures: plausible zone walkability grids (rooms joined
// by corridors, of walkable grades 1 to 5, inside ground of 0), made deterministically from a
// fixed seed with a random number generator of our own, so the same grid comes out on every
// machine, compiler and library version. The gen_terrain tool writes the fixture files from
// these grids; a test checks that the committed files still hold exactly what it makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/records.h"

namespace skylark::terraingen {

// One fixture to make: its file, its zone, its size, its exact number of walkable cells and the
// shape of its rooms and corridors.
struct Plan {
  std::string fixture;  // the built-in name
  std::string file;     // the file name under src/terrainfix/fixtures/
  std::string zone;     // the zone name written into the file
  std::int64_t width = 0, height = 0;
  std::size_t walkable = 0;
  std::uint64_t seed = 0;
  int roomMin = 0, roomMax = 0;        // half sizes of rooms, in cells
  int corridorMin = 0, corridorMax = 0;  // corridor widths, odd, in cells
  int stepMin = 0, stepMax = 0;        // distance from one room to the next
};

// The built-in fixtures: town and large.
const std::vector<Plan>& Plans();

// The grid of `plan`: Width x Height cells, exactly plan.walkable of them walkable, every
// walkable cell reachable from every other through side-by-side neighbours, a border of 0 at
// least 3 cells deep. Fails (returns a grid without data) only if the plan cannot be filled.
game::Terrain Generate(const Plan& plan);

// A 64-bit random number generator (SplitMix64): fixed arithmetic, so one seed always gives the
// same numbers.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // A whole number from lo to hi inclusive (lo <= hi).
  std::int64_t Between(std::int64_t lo, std::int64_t hi);
  // True with probability percent / 100.
  bool Chance(int percent);

 private:
  std::uint64_t state_;
};

}  // namespace skylark::terraingen
