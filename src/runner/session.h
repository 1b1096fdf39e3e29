// One run as steps: Open builds the world up to the header (the renderer, the scenario and the
// terrain loaded, the folder loaded, the target and companions chosen, granted and their --set
// values set), Tick runs the next tick, and Finish closes the run as its end does (End, when it
// ends early). The command line takes every step in a row; a test's larkbench.run takes them one
// at a time.
#pragma once

#include "runner/namespaces.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/error.h"
#include "plugin/options.h"
#include "runner/flags.h"
#include "runner/output.h"
#include "runner/report.h"
#include "runner/scenario.h"
#include "runner/world.h"

namespace larkbench {

// Why a run ends early: the text for the error stream (with its line end) and the exit status.
struct runStop {
  std::string why;
  int status;
};

class worldCalls;

class runSession {
 public:
  // f, report, out and wall must outlive the session. On failure there is no session: the host,
  // if one was built, is closed, and the stop says why.
  // prof, when given, samples the target's calls (--profile).
  static std::pair<std::unique_ptr<runSession>, std::optional<runStop>> Open(
      const Flags& f, const std::string& target, Report& report, Output& out, base::Clock& wall,
      profiling* prof = nullptr);
  ~runSession();
  runSession(const runSession&) = delete;
  runSession& operator=(const runSession&) = delete;

  // What scripts the world from the next tick on (Open sets --scenario's); nullptr: nothing.
  void Script(worldScript* s) { script = s; }
  // Runs the next tick; a stop when the script failed (the ticks before it stand).
  std::optional<runStop> Tick();
  // After the last tick: the summary, the picture, the host closed, and --strict's verdict.
  int Finish();
  // Ends the run early: the summary, the host closed, why to the error stream; s's status.
  int End(const runStop& s);

  world& World() { return *w; }
  // The world as a scenario acts on it.
  worldCalls& Calls() { return *calls; }
  // The ticks run so far.
  int Ticks() const { return tick; }

  // The --png picture (session.cpp).
  struct picture;

 private:
  runSession(const Flags& f, Output& out);

  const Flags& f;
  Output& out;
  std::unique_ptr<picture> pic;
  std::unique_ptr<Scenario> scenario;
  std::unique_ptr<world> w;
  std::unique_ptr<worldCalls> calls;
  worldScript* script = nullptr;
  int tick = 0;
  bool closed = false;
};

}  // namespace larkbench
