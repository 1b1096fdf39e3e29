#include "terrainfix/terrainfix.h"

#include "base/format.h"

namespace skylark::terrainfix {

// Fixture reading is not built yet: every name and path is refused with a clear reason, so a
// run asking for terrain stops at start-up instead of silently serving none.
Loaded loadTerrainFixture(const std::string& nameOrPath) {
  Loaded l;
  l.err = base::MakeError("cannot load %q: terrain fixtures are not supported by this build yet",
                          nameOrPath);
  return l;
}

}  // namespace skylark::terrainfix
