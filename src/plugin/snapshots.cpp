#include "plugin/snapshots.h"

#include <mutex>
#include <tuple>

namespace skylark::plugin {

snapshots::snapshots(base::Clock& gameClock)
    : clock(gameClock), started(gameClock.Now()), snap(std::make_shared<const game::Snapshot>()) {}

std::shared_ptr<const game::Snapshot> snapshots::current() const {
  std::shared_lock lock(mu);
  return snap;
}

void snapshots::refresh(const Options& opt, const std::function<void()>& focusLost) {
  auto s = std::make_shared<game::Snapshot>();
  base::TimePoint now = clock.Now();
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
  if (lastFocused && !s->Focused) focusLost();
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
  std::unique_lock lock(mu);
  snap = std::move(s);
  packMemo.clear();
}

std::pair<PackList, bool> snapshots::packs(double radius) {
  // Held for writing throughout, so callers are served one at a time and the snapshot cannot
  // change under a computation.
  std::unique_lock lock(mu);
  for (const auto& [r, list] : packMemo) {
    if (r == radius) return {list, snap->EntitiesOK};
  }
  auto list = std::make_shared<const std::vector<game::Pack>>(game::Packs(snap->Entities, radius));
  if (packMemo.size() < packMemoCap) packMemo.emplace_back(radius, list);
  return {list, snap->EntitiesOK};
}

}  // namespace skylark::plugin
