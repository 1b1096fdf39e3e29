// What a run builds around the plugin host: the game clock, the scripted game, the printing sink
// and the scripted keyboard, the historian, and the host over them, loaded; and the plugins the
// run chose to run. A scenario changes the world between ticks through the same members.
#pragma once

#include "runner/namespaces.h"

#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "events/historian.h"
#include "game/records.h"
#include "plugin/host.h"
#include "plugin/ledger.h"
#include "runner/fake_state.h"
#include "runner/flags.h"
#include "runner/print_sink.h"
#include "runner/profile.h"
#include "runner/report.h"
#include "terrainfix/terrainfix.h"

namespace larkbench {

// The plugins that run: the target and the --with companions, in host order.
struct selection {
  plugin::PluginPtr target;
  std::vector<plugin::PluginPtr> companions;
  std::vector<plugin::PluginPtr> running;  // the target, then the companions
};

// Each member is built from those above it; the host holds pointers to them all, so a world
// never moves.
struct world {
  // prof, when given, samples the target's calls (--profile).
  world(const Flags& f, base::Clock& wall, Report& report,
        std::shared_ptr<const game::Terrain> terrain, const std::string& dir,
        profiling* prof = nullptr);
  world(const world&) = delete;
  world& operator=(const world&) = delete;

  // Closes the host (every plugin's on_unload runs) and returns status.
  int close(int status) {
    host->Close();
    return status;
  }

  // The run's own flags: ticks, output, CI, pictures. They never change.
  const Flags& f;
  // The scripted game's flags: the command line's, as a scenario has changed them since.
  Flags gameFlags;
  Report& report;
  // The real clock: the runner sleeps on it and hook deadlines run on it.
  base::Clock& wall;
  // Game time: the real clock, or under --virtual-time one that moves only by a tick per pass.
  base::FakeClock virtualClock;
  base::Clock& clock;
  fakeState scripted;
  plugin::SyntheticLedger ledger;
  printSink sink;
  fakeKeys keys;
  events::Historian historian;
  const base::TimePoint startTime;
  std::shared_ptr<const game::Terrain> grid;  // --terrain's (or a scenario's), or none
  // The input attempts of the tick so far, kept while a script watches them: the first
  // maxTickAttempts of a tick (a plugin may ask thousands of times in one tick; a script sees
  // the first).
  static constexpr std::size_t maxTickAttempts = 1000;
  bool keepAttempts = false;
  std::vector<plugin::InputAttempt> attempts;
  profiling* prof;
  std::unique_ptr<plugin::Host> host;
  selection sel;

 private:
  plugin::Options options(const std::string& dir);
};

// The notice of a terrain fixture loaded: its name, size and walkable cells.
std::string terrainNotice(const terrainfix::Loaded& t);

}  // namespace larkbench
