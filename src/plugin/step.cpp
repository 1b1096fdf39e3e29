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
  refreshSnapshot();
  clearTickClaim();
  base::TimePoint start = clk->Now();
  std::vector<PluginPtr> list = Plugins();
  std::size_t offset = passOffset++;
  const double tickSeconds = std::chrono::duration<double>(opt.Tick).count();
  std::vector<std::string> skipped;
  Plugin* slowest = nullptr;
  base::Duration slowestTime{-1};

  for (std::size_t i = 0; i < list.size(); ++i) {
    Plugin& p = *list[(offset + i) % list.size()];
    {
      std::lock_guard<std::mutex> lock(p.mu);
      if (p.state != StateOK || !p.Enabled || !p.L) continue;
    }
    base::Duration remaining = opt.Budget - (clk->Now() - start);
    if (remaining < minHookBudget) {
      skipped.push_back(p.File);
      continue;
    }
    p.buf.reset();
    if (base::MaybeError err = p.callHook("on_tick", remaining, {tickSeconds})) {
      p.buf.poisoned = true;
      releaseHolds(p, "errored");
      if (std::optional<std::string> line = p.fail(*err)) logf("plugins: %s", {*line});
      if (p.overBudget()) {
        p.setState(StateAutoDisabled);
        p.clearDrawing();
        logf("plugins: %s AUTO-DISABLED after %d errors. Fix it, then press \"reload\" beside it "
             "on the Plugins tab.",
             {p.File, p.Status().Errors});
      }
    } else {
      p.lastErr.clear();
      p.errRepeat = 0;
    }
    if (p.buf.overflow) {
      rateLog(p.ID + ":ops", "plugins: %s tried to draw more than %d things in one tick; the rest were dropped",
              {p.File, maxOps});
    }
    if (p.buf.dropped > 0) {
      rateLog(p.ID + ":bad",
              "plugins: %s produced %d unusable draw values (not-a-number, infinite, or a polygon "
              "with fewer than 2 or more than %d points); they were skipped",
              {p.File, p.buf.dropped, maxPolyPts});
    }
    p.publish();
    base::Duration took = p.LastTick();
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
  base::Duration passTime = clk->Now() - start;
  if (passTime > opt.Tick && slowest) {
    const auto ms = std::chrono::milliseconds(1);
    rateLog("pass", "plugins: a pass took %s against a %s tick — %s used %s",
            {base::RoundDuration(passTime, ms), opt.Tick, slowest->File,
             base::RoundDuration(slowestTime, ms)});
  }
}

void Host::clearTickClaim() {
  std::unique_lock lock(mu);
  tickKey.clear();
  tickOwner.clear();
}

void Host::refreshSnapshot() {
  auto s = std::make_shared<game::Snapshot>();
  base::TimePoint now = clk->Now();
  s->Uptime = now - started;
  if (StateSource* g = opt.State) {
    s->OK = g->OK();
    s->AreaID = g->AreaID();
    std::tie(s->Life, s->LifeOK) = g->Vitals("life");
    std::tie(s->Mana, s->ManaOK) = g->Vitals("mana");
    std::tie(s->Shield, s->ShieldOK) = g->Vitals("es");
    StateSource::Pos pos = g->PlayerPos();
    s->X = pos.x;
    s->Y = pos.y;
    s->PosOK = pos.ok;
    std::tie(s->Entities, s->EntitiesOK) = g->Entities();
    std::tie(s->Progress, s->ProgressOK) = g->Progress();
    std::tie(s->Buffs, s->BuffsOK) = g->Buffs();
    bool fresh = false;
    if (!lastStats || now - *lastStats > statsInterval) {
      lastStats = now;
      auto [sheet, ok] = g->Stats();
      if (ok) {
        statsCache = sheet;
        statsOK = true;
        fresh = true;
      }
    }
    s->Stats = statsCache;
    s->StatsOK = statsOK;
    s->Stats.Fresh = fresh;
    std::tie(s->PanelOpen, s->PanelStateOK) = g->PanelOpen();
    if (!lastFlasks || now - *lastFlasks > flaskInterval) {
      lastFlasks = now;
      auto [belt, err] = g->Flasks();
      if (!err) flaskCache = std::move(belt);
    }
    s->Flasks = flaskCache;
  }
  s->Focused = opt.Focused ? opt.Focused() : false;
  if (lastFocused && !s->Focused && opt.Input) {
    override_->abort("the game lost focus");
    opt.Input->ReleaseAll();
    rateLog("focus-release", "plugins: game lost focus — every plugin-held key and button was released");
  }
  lastFocused = s->Focused;
  s->MapOpen = opt.MapShown ? opt.MapShown() : false;
  s->TacOpen = opt.TacShown ? opt.TacShown() : false;
  if (s->AreaID != 0 && s->AreaID != lastArea) {
    s->AreaChanged = lastArea != 0;
    lastArea = s->AreaID;
  }
  if (opt.Landmarks) std::tie(s->Landmarks, s->LandmarksOK) = opt.Landmarks(s->X, s->Y, s->PosOK);
  if (opt.Routes) {
    Options::RoutesAnswer r = opt.Routes();
    s->Routes = std::move(r.routes);
    s->RoutesNote = std::move(r.note);
    s->RoutesOK = r.ok;
  }
  std::unique_lock lock(snapMu);
  snap = std::move(s);
  // packMemo is emptied here once packs exist.
}

}  // namespace skylark::plugin
