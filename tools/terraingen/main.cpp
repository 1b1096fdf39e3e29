// gen_terrain: writes the built-in terrain fixtures, compressed as well as zlib can, into a
// folder (normally src/terrainfix/fixtures).
//
// Usage: gen_terrain FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "game/records.h"
#include "terrainfix/gzip.h"
#include "terrainfix/terrainfix.h"
#include "terraingen/generate.h"

int main(int argc, char** argv) {
  namespace gen = skylark::terraingen;
  namespace fix = skylark::terrainfix;
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_terrain FOLDER\n");
    return 2;
  }
  for (const gen::Plan& plan : gen::Plans()) {
    skylark::game::Terrain grid = gen::Generate(plan);
    std::string content;
    if (auto err = fix::Encode(plan.zone, grid, content)) {
      std::fprintf(stderr, "gen_terrain: %s: %s\n", plan.fixture.c_str(), err->msg.c_str());
      return 1;
    }
    const std::string bytes = fix::Gzip(content, Z_BEST_COMPRESSION);
    const std::string path = std::string(argv[1]) + "/" + plan.file;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "gen_terrain: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %s %lldx%lld, %zu walkable cells, %zu bytes\n", path.c_str(),
                plan.zone.c_str(), static_cast<long long>(grid.Width),
                static_cast<long long>(grid.Height), skylark::game::WalkableCells(&grid),
                bytes.size());
  }
  return 0;
}
