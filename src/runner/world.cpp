#include "runner/world.h"

#include <chrono>

#include "base/format.h"
#include "runner/views.h"

namespace larkbench {

namespace {
inline constexpr double entityRadius = 3000;
inline constexpr auto realTick = std::chrono::milliseconds(50);
}  // namespace

world::world(const Flags& f, base::Clock& wall, Report& report,
             std::shared_ptr<const game::Terrain> terrain, const std::string& dir,
             profiling* prof)
    : f(f),
      gameFlags(f),
      report(report),
      wall(wall),
      clock(f.virtualTime ? static_cast<base::Clock&>(virtualClock) : wall),
      scripted(gameFlags),
      ledger(clock),
      sink(report, ledger),
      keys(splitList(f.heldKeys), splitList(f.pressedKeys), splitList(f.mouseButtons), f.idleMs,
           f.mouseX, f.mouseY),
      startTime(clock.Now()),
      grid(std::move(terrain)),
      prof(prof) {
  host = plugin::Host::New(options(dir));
  host->Load();
}

// The host's options: the scripted game, the fakes, the stub views and the report. Whatever a
// scenario may change is read at each call.
plugin::Options world::options(const std::string& dir) {
  plugin::Options o;
  o.Dir = dir;
  o.State = &scripted;
  o.Input = &sink;
  o.KeyState = &keys;
  o.Screen = [] { return std::pair<int, int>(screenW, screenH); };
  o.MapShown = [this] { return gameFlags.map && !gameFlags.notOk; };
  o.Focused = [this] { return gameFlags.focused; };
  o.Log = [](const std::string&, const base::Args&) {};
  if (!f.quiet) {
    o.LogAbout = [this](const std::string& plugin, const std::string& format,
                        const base::Args& args) { report.Log(plugin, base::Format(format, args)); };
  }
  o.Attempt = [this](const plugin::InputAttempt& a) {
    report.Attempt(a);
    if (keepAttempts && attempts.size() < maxTickAttempts) attempts.push_back(a);
  };
  StubViews views = stubViews(gameFlags);
  o.Project = views.Project;
  o.Camera = views.Camera;
  o.CameraOK = views.CameraOK;
  o.TacProject = views.TacProject;
  o.TacShown = views.TacShown;
  o.TacUnproject = views.TacUnproject;
  o.TacZoom = views.TacZoom;
  o.EntityRadius = entityRadius;
  o.Terrain = [this]() -> std::pair<const game::Terrain*, bool> {
    if (!grid) return {nullptr, false};
    return {grid.get(), game::Valid(grid.get())};
  };
  o.Tick = realTick;
  o.Budget = realTick;
  o.Landmarks = [this](float, float, bool) { return scripted.Landmarks(); };
  o.Routes = [this] { return scripted.Routes(); };
  o.Events = [this]() -> std::pair<events::EventsSnapshot, bool> {
    return {historian.Snapshot(), gameFlags.entities && !gameFlags.notOk};
  };
  o.GameClock = &clock;
  o.DeadlineClock = &wall;
  if (f.virtualTime) o.MeasuredPlaceholder = measuredPlaceholder;
  if (prof) prof->attach(o);
  return o;
}

std::string terrainNotice(const terrainfix::Loaded& t) {
  const game::Terrain* g = t.grid.get();
  return base::Sprintf("terrain: %s %dx%d, %d walkable cells", t.name, g ? g->Width : 0,
                       g ? g->Height : 0, game::WalkableCells(g));
}

}  // namespace larkbench
