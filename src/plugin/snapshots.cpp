#include "plugin/snapshots.h"

#include <mutex>
#include <tuple>

namespace skylark::plugin {

snapshots::snapshots(base::Clock& gameClock)
    : clock(gameClock), started(gameClock.Now()), snap(std::make_shared<const game::Snapshot>()) {}

std::shared_ptr<const game::Snapshot> snapshots::current() const {
  std::lock_guard lock(mu);
  return snap;
}

namespace {

// s made empty as a new Snapshot is. Copying an empty snapshot over it clears every field, those
// added later included, and keeps the storage of its lists and texts.
void clearForReuse(game::Snapshot& s) {
  static const game::Snapshot empty;
  s = empty;
}

}  // namespace

void snapshots::refresh(const Options& opt, const std::function<void()>& focusLost,
                        base::TimePoint now) {
  // The snapshot replaced at the last refresh is built into again when no reader kept it:
  // nobody else can reach it, so a use count of one means it is this object's alone.
  std::shared_ptr<game::Snapshot> s;
  if (spare && spare.use_count() == 1) {
    s = std::move(spare);
    clearForReuse(*s);
  } else {
    spare.reset();
    s = std::make_shared<game::Snapshot>();
  }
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
  std::shared_ptr<const game::Snapshot> old;
  {
    std::lock_guard lock(mu);
    old = std::move(snap);
    snap = std::move(s);
    packMemo.clear();
  }
  // Every snapshot was made here, as a non-const Snapshot.
  spare = std::const_pointer_cast<game::Snapshot>(std::move(old));
}

std::pair<PackList, bool> snapshots::packs(double radius) {
  // Held throughout, so callers are served one at a time and the snapshot cannot change under a
  // computation.
  std::lock_guard lock(mu);
  for (const auto& [r, list] : packMemo) {
    if (r == radius) return {list, snap->EntitiesOK};
  }
  auto list = std::make_shared<const std::vector<game::Pack>>(game::Packs(snap->Entities, radius));
  if (packMemo.size() < packMemoCap) packMemo.emplace_back(radius, list);
  return {list, snap->EntitiesOK};
}

}  // namespace skylark::plugin
