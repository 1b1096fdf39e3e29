// The world a scenario scripts: each call of its world table checked against what the flags
// and the host accept, its line printed, and carried out on the run's world (world.h): the
// scripted game's flags and rows, the keyboard, the printing sink and the host's switches.
#pragma once

#include "runner/namespaces.h"

#include <optional>
#include <set>
#include <string>

#include "runner/scenario.h"
#include "runner/world.h"

namespace larkbench {

// A value's text as a flag reads it: a boolean as true or false, a text as it is, a whole number
// without a fraction or exponent, any other number in its shortest exact form.
std::string FlagText(const scenarioValue& v);

class worldCalls : public scenarioWorld {
 public:
  // scenarioPath names the scenario where the host logs a change's source.
  worldCalls(world& w, std::string scenarioPath);

  base::MaybeError Call(const worldCall& call, std::int64_t& id) override;

  // What the scenario's call asked for that takes longer than its budget should pay for, done
  // after the call returned: a terrain fixture loaded, a reload of the folder (the run's plugins
  // found again by file). An error when the fixture does not load, or the target or a companion
  // is gone after the reload.
  base::MaybeError afterCall();

  // What the calls work on: the dispatch table of world_calls.cpp, with the host's calls of
  // world_host_calls.cpp and the argument checks of world_args.h.
  world& w;
  const std::string scenarioPath;
  bool reloadAsked = false;
  // A terrain a world.set named, to load after the call, and the line that named it.
  std::optional<std::string> pendingTerrain;
  std::string terrainWhere;
  std::uint32_t nextID = 101;
  std::int32_t nextCastAnim = 4243;  // after the fixture cast's 4242
  std::set<std::uint32_t> rowIDs;  // the fixture's and the added rows', for the handles
  bool sinkAbsent = false;         // the host has no input sink
};

}  // namespace larkbench
