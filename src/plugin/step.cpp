// The tick pass: one snapshot of the game, then each running plugin's on_tick in turn within one
// shared budget, starting one plugin further along the list each pass.
#include <chrono>

#include "base/duration.h"
#include "plugin/host.h"

namespace skylark::plugin {

void Host::Step() {
  std::lock_guard<std::mutex> run(runMu);
  step();
}

void Host::step() {
  // Read once here and once as each hook returns: a plugin's budget counts from the latest
  // reading. What lies between a hook's return and the next hook (publishing, a few checks) is
  // short and goes uncounted.
  passClock clock(deadlineClock(), gameClock());
  refreshSnapshot(clock);
  gate.clearTickClaim();
  // The list is read in place, not copied: only load() changes it, and load runs under runMu,
  // which this pass holds.
  const std::vector<PluginPtr>& list = plugins;
  std::size_t offset = passOffset++;
  const double tickSeconds = std::chrono::duration<double>(opt.Tick).count();
  std::vector<std::string> skipped;
  Plugin* slowest = nullptr;
  base::Duration slowestTime{-1};

  for (std::size_t i = 0; i < list.size(); ++i) {
    Plugin& p = *list[(offset + i) % list.size()];
    const bool runs = p.edit([](const Status& s) { return s.State == StateOK && s.Enabled; });
    if (!runs || !p.L) continue;
    base::Duration remaining = opt.Budget - clock.elapsed();
    if (remaining < minHookBudget) {
      skipped.push_back(p.File);
      continue;
    }
    logAbout about(p.File);
    const base::TimePoint began = clock.last();
    try {
      tick(p, remaining, tickSeconds, clock);
    } catch (const std::exception& e) {
      // A host fault around the hook (an allocation failing while the ops are published, say)
      // is this plugin's error, as one inside the hook is.
      p.buf.poisoned = true;
      failed(p, base::MakeError("panic in %s: %v\n%s", "on_tick", e.what(), faultTrace()));
    }
    // The hook's time, as callHook recorded it in LastTick, from the same two readings.
    const base::Duration took = clock.last() - began;
    if (took > slowestTime) {
      slowestTime = took;
      slowest = &p;
    }
  }
  if (!skipped.empty()) {
    std::string names;
    for (std::size_t i = 0; i < skipped.size(); ++i) names += (i ? ", " : "") + skipped[i];
    rateLog("pass-skip",
            "plugins: the %s pass budget ran out — skipped this tick: %s (the starting plugin "
            "rotates, so nothing is starved for long)",
            {opt.Budget, names});
  }
  base::Duration passTime = clock.elapsed();
  if (passTime > opt.Tick && slowest) {
    rateLog("pass", "plugins: a pass took %s against a %s tick — %s used %s",
            {measured(passTime), opt.Tick, slowest->File, measured(slowestTime)});
  }
}

// One plugin's on_tick in the pass, with its error handling, drawing checks and publishing.
void Host::tick(Plugin& p, base::Duration remaining, double tickSeconds, passClock& clock) {
  p.buf.reset();
  if (base::MaybeError err = p.callHook("on_tick", remaining, {tickSeconds},
                                        {.clock = &clock, .shown = budgetShown::measured})) {
    p.buf.poisoned = true;
    failed(p, *err);
  } else {
    p.clearRepeat();
  }
  if (p.buf.overflow) {
    p.edit([](Status& s) { ++s.Overdraws; });
    rateLog(p.ID + ":ops", "plugins: %s tried to draw more than %d things in one tick; the rest were dropped",
            {p.File, draw::maxOps});
  }
  if (p.buf.dropped > 0) {
    rateLog(p.ID + ":bad",
            "plugins: %s produced %d unusable draw values (not-a-number, infinite, or a polygon "
            "with fewer than 2 or more than %d points); they were skipped",
            {p.File, p.buf.dropped, draw::maxPolyPts});
  }
  p.publish(clock);
}

void Host::failed(Plugin& p, const base::Error& err) {
  releaseHolds(p, "errored");
  if (std::optional<std::string> line = p.fail(err)) logf("plugins: %s", {*line});
  if (p.overBudget()) {
    p.setState(StateAutoDisabled);
    p.clearDrawing();
    logf("plugins: %s AUTO-DISABLED after %d errors. Fix it, then press \"reload\" beside it "
         "on the Plugins tab.",
         {p.File, p.Status().Errors});
  }
}

void Host::refreshSnapshot(const passClock& clock) {
  snaps.refresh(opt, [this] {
    InputSink* sink = inputSink();
    if (!sink) return;
    override_->abort("the game lost focus");
    sink->ReleaseAll();
    rateLog("focus-release",
            "plugins: game lost focus — every plugin-held key and button was released");
  }, clock.gameNow());
}

}  // namespace skylark::plugin
