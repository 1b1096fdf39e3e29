// larkbench.run in a test file: one run of the scripted game that the test drives tick by tick
// and asks what happened, with the same world a scenario acts on.
//
//   local run = larkbench.run{plugin = "../plugins/x.lua", life = 40, allow_keys = true}
//   run:tick(3)                 three ticks
//   run.world.player.hit(50)    from the next tick on
//   run:ops(), run:attempts(), run:taps(), run:logs(), run:errors(), run:events(),
//   run:status(), run:setting("size"), run:output(), run:close()
//
// A run is the command line's own run (runSession) with its flags built from the table's keys,
// named as the flags are with "_" for "-", its output kept instead of printed. --virtual-time is
// on unless virtual_time = false. Paths are relative to the test file's folder.
#pragma once

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

namespace larkbench::testing {

struct testRun;

// The runs of one test file: each is closed at the end of the test that made it (its plugins'
// on_unload run, its summary is written) and then let go: a handle kept past its test refuses
// every method. Within its test a closed run still answers what it did (its output with the
// summary, its ops, logs, ...); only tick and world need it open.
struct runRegistry {
  explicit runRegistry(std::string dir);
  ~runRegistry();
  runRegistry(const runRegistry&) = delete;
  runRegistry& operator=(const runRegistry&) = delete;

  // Closes every run still open, without touching their handles (the state may be gone).
  void closeAll();
  // At the end of a test: closes every run, ends its handle in L and lets it go.
  void endTest(lua_State* L);

  const std::string dir;  // the test file's folder
  std::vector<std::unique_ptr<testRun>> runs;
};

// Sets the global table larkbench, with run, in L (inside protection: it allocates).
void InstallRunAPI(lua_State* L, runRegistry& runs);

}  // namespace larkbench::testing
