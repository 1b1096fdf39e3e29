#include <algorithm>
#include <array>

#include "base/format.h"
#include "terrainfix/terrainfix.h"

namespace skylark::terrainfix {

namespace {

struct fixtureFile {
  const char* name;
  std::string_view (*bytes)();
};

// Built-in name -> embedded file (fixtures/c_g1_town.terrain.gz, fixtures/g1_6.terrain.gz),
// sorted by name.
constexpr std::array<fixtureFile, 2> fixtureFiles = {{
    {"large", embedded::terrainLarge},
    {"town", embedded::terrainTown},
}};

}  // namespace

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const fixtureFile& f : fixtureFiles) names.emplace_back(f.name);
  std::sort(names.begin(), names.end());
  return names;
}

Loaded Embedded(const std::string& name) {
  auto f = std::find_if(fixtureFiles.begin(), fixtureFiles.end(),
                        [&](const fixtureFile& f) { return name == f.name; });
  if (f == fixtureFiles.end()) {
    Loaded l;
    l.err = base::MakeError("no fixture named %q; have %v", name, Names());
    return l;
  }
  Loaded l = Read(f->bytes());
  if (l.err) l.err = base::MakeError("fixture %s: %w", name, *l.err);
  return l;
}

Loaded loadTerrainFixture(const std::string& nameOrPath) {
  std::vector<std::string> names = Names();
  if (std::find(names.begin(), names.end(), nameOrPath) != names.end()) {
    return Embedded(nameOrPath);
  }
  if (nameOrPath.find_first_of("/.") != std::string::npos) return Load(nameOrPath);
  Loaded l;
  l.err = base::MakeError("%q is neither a built-in fixture (%v) nor a path", nameOrPath, names);
  return l;
}

}  // namespace skylark::terrainfix
