#include "runner/session.h"

#include <chrono>
#include <set>

#include "base/format.h"
#include "base/path.h"
#include "plugin/host.h"
#include "runner/feed.h"
#include "runner/png.h"
#include "runner/run.h"
#include "runner/strict.h"
#include "runner/views.h"
#include "runner/world_calls.h"
#include "terrainfix/terrainfix.h"

namespace larkbench {

using base::Sprintf;
using plugin::Host;
using plugin::PluginPtr;

namespace {
inline constexpr auto realTick = std::chrono::milliseconds(50);
}  // namespace

// The --png picture: the renderer, loaded before anything runs, and the scene it paints.
struct runSession::picture {
  const render::Entry* renderer = nullptr;
  render::Scene scene;

  // The flags the picture's views read: the game's as they stood on the picture's tick.
  Flags at;

  // Takes the views of the tick and adds what the running plugins published: the companions
  // first, the target on top.
  void take(const world& w) {
    const selection& sel = w.sel;
    at = w.gameFlags;
    scene = pngScene(at);
    for (const PluginPtr& c : sel.companions) {
      std::vector<draw::DrawOp> theirs = c->Ops();
      scene.Ops.insert(scene.Ops.end(), theirs.begin(), theirs.end());
    }
    std::vector<draw::DrawOp> ours = sel.target->Ops();
    scene.Ops.insert(scene.Ops.end(), ours.begin(), ours.end());
  }
};

namespace {

// Loads the renderer when --png asks for a picture.
std::optional<runStop> loadPicture(const Flags& f, runSession::picture& pic) {
  if (f.png.empty()) return std::nullopt;
  auto [entry, err] = loadRenderer();
  if (err) return runStop{Sprintf("--png: %v\n", *err), exitUsage};
  pic.renderer = entry;
  return std::nullopt;
}

// Loads the --terrain fixture, with its notice.
std::optional<runStop> loadTerrain(const Flags& f, Report& report,
                                std::shared_ptr<const game::Terrain>& grid) {
  if (f.terrain.empty()) return std::nullopt;
  terrainfix::Loaded t = terrainfix::loadTerrainFixture(f.terrain);
  if (t.err) return runStop{Sprintf("--terrain: %v\n", *t.err), exitUsage};
  grid = t.grid;
  if (!f.quiet) report.Notice(terrainNotice(t));
  return std::nullopt;
}

// What --entities serves beside the entity rows: the landmarks and routes.
void noteFixtures(world& w) {
  if (!w.f.entities || w.f.quiet) return;
  if (w.f.notOk) {
    w.report.Notice(
        "landmarks and routes: UNKNOWN (--not-ok), as they are while the game is unreadable");
    return;
  }
  std::size_t n = w.scripted.Landmarks().first.size();
  w.report.Notice(Sprintf("landmarks: %d fixture rows + 2 map-layout rows (approximate)", n - 2));
  w.report.Notice("routes: 2 stub routes");
}

// Enables the target and the companions --with names and disables every other plugin. The
// names --with asked for that did not load, the target missing or failed, or a companion
// failed, end the run.
std::optional<runStop> choose(world& w, const std::string& targetFile, const std::string& dir,
                           selection& sel) {
  std::set<std::string> wanted = parseWith(w.f.with, targetFile);
  for (const PluginPtr& p : w.host->Plugins()) {
    const bool runs = p->File == targetFile || wanted.erase(p->File);
    if (p->File == targetFile) {
      sel.target = p;
    } else if (runs) {
      sel.companions.push_back(p);
    }
    w.host->SetEnabled(*p, runs);
  }
  if (!wanted.empty()) {
    std::string list;  // sorted, as the set keeps them
    for (const std::string& n : wanted) list += (list.empty() ? "" : ", ") + n;
    return runStop{Sprintf("\n--with: %s did not load from %s — either the file is not there (the "
                        "runner loads exactly one folder, the target's, so a companion must sit "
                        "beside it) or it failed to parse; re-run without --quiet to see which\n",
                        list, dir),
                exitUsage};
  }
  if (!sel.target) {
    return runStop{Sprintf("\n%s did not load — see the messages above (or re-run without --quiet)\n",
                        targetFile),
                exitLoadFailure};
  }
  if (sel.target->Status().State == plugin::StateFailed) {
    return runStop{Sprintf("\n%s failed to load:\n  %s\n", targetFile, sel.target->Err()),
                exitLoadFailure};
  }
  for (const PluginPtr& c : sel.companions) {
    if (c->Status().State == plugin::StateFailed) {
      return runStop{Sprintf("\n--with %s failed to load:\n  %s\n", c->File, c->Err()),
                  exitLoadFailure};
    }
  }
  sel.running.push_back(sel.target);
  sel.running.insert(sel.running.end(), sel.companions.begin(), sel.companions.end());
  return std::nullopt;
}

// The notices of --allow-override.
void noteOverride(const Flags& f, Report& report) {
  if (!f.allowKeys) {
    report.Notice("--allow-override without --allow-keys: a session that holds or suppresses "
                  "keys will be refused (steer-only sessions still run). Add --allow-keys to "
                  "exercise the hold scheme.");
  }
  if (!f.allowMouse) {
    report.Notice("--allow-override without --allow-mouse: a steer_x/steer_y session will be "
                  "refused. Add --allow-mouse to exercise the steer scheme.");
  }
  if (f.virtualTime) {
    if (!f.quiet) {
      report.Notice("--allow-override under --virtual-time: override timing follows the virtual "
                    "clock, so ticks do not sleep");
    }
    return;
  }
  if (!f.realtime && !f.quiet) {
    report.Notice("--allow-override forces --realtime: override timing is wall-clock, so ticks "
                  "sleep their real 50ms");
  }
}

// Grants every running plugin the permissions the flags ask for.
void grant(world& w, const std::vector<PluginPtr>& running) {
  Host& host = *w.host;
  if (w.f.allowKeys) {
    for (const PluginPtr& p : running) host.SetPluginAllowKeys(*p, true);
  }
  if (w.f.allowMouse) {
    host.SetAllowMouse(true);
    for (const PluginPtr& p : running) host.SetPluginAllowMouse(*p, true);
  }
  if (!w.f.allowOverride) return;
  host.SetAllowOverride(true);
  for (const PluginPtr& p : running) host.SetPluginAllowOverride(*p, true);
  noteOverride(w.f, w.report);
}

// Sets each --set value on the target or the named companion, as a settings file's set.ID
// is read. A malformed --set, an undeclared id or a value that does not read ends the run.
std::optional<runStop> applySets(world& w, const std::string& targetFile) {
  for (const std::string& given : w.f.set) {
    const std::size_t eq = given.find('=');
    std::string file = targetFile, id = given.substr(0, eq);
    if (const std::size_t colon = id.find(".lua:"); colon != std::string::npos) {
      file = id.substr(0, colon + 4);
      id = id.substr(colon + 5);
    }
    if (eq == std::string::npos || id.empty()) {
      return runStop{Sprintf("--set %s: expected ID=VALUE or FILE.lua:ID=VALUE\n", given), exitUsage};
    }
    const std::string value = given.substr(eq + 1);
    PluginPtr p;
    for (const PluginPtr& r : w.sel.running) {
      if (r->File == file) p = r;
    }
    if (!p) {
      return runStop{Sprintf("--set %s: %s is neither the target nor a --with companion\n", given,
                          file),
                  exitUsage};
    }
    auto [decl, declared] = p->settings->decl(id);
    if (!declared) {
      return runStop{Sprintf("--set %s: %s declares no setting %q\n", given, file, id), exitUsage};
    }
    auto [v, err] = decl.parse(value);
    if (err) return runStop{Sprintf("--set %s: %v\n", given, *err), exitUsage};
    p->settings->set(id, v);
  }
  return std::nullopt;
}

runHeader headerOf(const selection& sel, const std::string& targetFile) {
  runHeader h;
  h.target = {targetFile, sel.target->Name()};
  for (const plugin::Setting& s : sel.target->Settings()) {
    h.settings.push_back({s.ID, s.Type, sel.target->SettingValue(s.ID).String()});
  }
  for (const PluginPtr& c : sel.companions) h.companions.push_back({c->File, c->Name()});
  return h;
}

// Whether the ticks sleep their real 50ms: --realtime, or the override permission granted (by
// the flags or a scenario) outside virtual time.
bool realTicks(const world& w) {
  return w.f.realtime || (w.gameFlags.allowOverride && !w.f.virtualTime);
}

runSummary summaryOf(world& w, const std::vector<PluginPtr>& running) {
  runSummary s;
  s.keysPressed = w.sink.taps;
  s.mouseOps = w.sink.mouseOps;
  s.overrideHolds = w.sink.overrideHolds;
  s.counterReleases = w.sink.counterReleases;
  s.allowKeys = w.gameFlags.allowKeys;
  s.allowMouse = w.gameFlags.allowMouse;
  s.allowOverride = w.gameFlags.allowOverride;
  const events::Tally tally = w.historian.Snapshot().Tally;
  s.kills = tally.Kills;
  s.casts = tally.Casts;
  s.damage = tally.DamageTaken;
  for (const PluginPtr& p : running) {
    plugin::Status st = p->Status();
    s.plugins.push_back({p->File, st.State, st.Err, st.Errors, st.Timeouts, st.Overdraws});
  }
  return s;
}


std::optional<runStop> loadScenario(const Flags& f, base::Clock& wall,
                                    std::unique_ptr<Scenario>& out) {
  if (f.scenario.empty()) return std::nullopt;
  auto [scenario, err] = Scenario::Load(f.scenario, wall);
  if (err) return runStop{Sprintf("--scenario: %v\n", *err), exitUsage};
  out = std::move(scenario);
  return std::nullopt;
}

}  // namespace

runSession::runSession(const Flags& f, Output& out)
    : f(f), out(out), pic(std::make_unique<picture>()) {}

runSession::~runSession() {
  if (w && !closed) w->close(exitRun);
}

std::pair<std::unique_ptr<runSession>, std::optional<runStop>> runSession::Open(
    const Flags& f, const std::string& target, Report& report, Output& out, base::Clock& wall,
    profiling* prof) {
  const std::string dir = base::FolderOf(target);
  const std::string targetFile = base::LastElement(target);
  std::unique_ptr<runSession> s(new runSession(f, out));
  std::shared_ptr<const game::Terrain> grid;
  std::optional<runStop> early = loadPicture(f, *s->pic);
  if (!early) early = loadScenario(f, wall, s->scenario);
  if (!early) early = loadTerrain(f, report, grid);
  if (early) return {nullptr, early};
  s->w = std::make_unique<world>(f, wall, report, grid, dir, prof);
  world& w = *s->w;
  noteFixtures(w);
  // The master switch comes before the selection, so its line is the first of the grants.
  if (f.allowKeys) w.host->SetAllowKeys(true);
  std::optional<runStop> failed = choose(w, targetFile, dir, w.sel);
  if (!failed) {
    grant(w, w.sel.running);
    failed = applySets(w, targetFile);
  }
  if (failed) {
    s->closed = true;
    w.close(failed->status);
    return {nullptr, failed};
  }
  s->calls = std::make_unique<worldCalls>(w, f.scenario);
  if (s->scenario) {
    s->scenario->Bind(*s->calls);
    s->script = s->scenario.get();
  }
  report.Header(headerOf(w.sel, targetFile));
  return {std::move(s), std::nullopt};
}

std::optional<runStop> runSession::Tick() {
  world& w = *this->w;
  const int i = ++tick;
  // What the script's call came to: its error, or the reload it asked for failing, ends the run.
  auto after = [this](base::MaybeError err) -> std::optional<runStop> {
    if (!err) err = calls->afterCall();
    if (!err) return std::nullopt;
    return runStop{Sprintf("--scenario: %v\n", *err), exitUsage};
  };
  if (realTicks(w) && i > 1) w.wall.Sleep(realTick);
  w.scripted.tick = i;
  w.keys.startTick();
  if (script) {
    if (std::optional<runStop> end = after(script->OnTick(i))) return end;
  }
  double at = std::chrono::duration<double>(w.clock.Now() - w.startTime).count();
  std::vector<events::Event> evs = feedHistorian(w.historian, w.scripted, at);
  // Only a script reads the tick's attempts: a run without one keeps none.
  w.keepAttempts = script != nullptr;
  w.attempts.clear();
  w.host->Step();
  // A pass takes one tick of game time, so the override frame after it sees the tick's end.
  if (f.virtualTime) w.virtualClock.Advance(realTick);
  w.host->OverrideFrame();
  if (pic->renderer && i == pngTick(f)) pic->take(w);
  std::optional<std::chrono::microseconds> took;
  if (!f.virtualTime) {
    took = std::chrono::duration_cast<std::chrono::microseconds>(w.sel.target->LastTick());
  }
  w.report.Tick({i, took, *w.sel.target, w.sel.companions, evs});
  const std::vector<plugin::InputAttempt> attempts = std::move(w.attempts);
  w.attempts.clear();
  if (!script) return std::nullopt;
  for (const plugin::InputAttempt& a : attempts) {
    if (std::optional<runStop> end = after(script->OnInput(i, a))) return end;
  }
  return std::nullopt;
}

int runSession::Finish() {
  world& w = *this->w;
  w.report.Summary(summaryOf(w, w.sel.running));
  closed = true;
  if (pic->renderer) {
    std::size_t leftOut = 0;
    if (base::MaybeError err = writePNG(*pic->renderer, pic->scene, f.png, leftOut)) {
      out.Err(Sprintf("--png: %v\n", *err));
      return w.close(exitOutputLost);
    }
    // A tick too costly to paint whole says so, rather than showing a picture short of shapes.
    std::string drawn = Sprintf("png: tick %d drawn to %s", pngTick(f), f.png);
    if (leftOut > 0) drawn += Sprintf(" (%d shapes left out: too costly to paint)", leftOut);
    if (!f.quiet) w.report.Notice(drawn);
  }
  w.close(exitRun);
  if (!f.strict) return exitRun;
  std::string line = StrictLine(w.sel.running);
  if (line.empty()) return exitRun;
  out.Err(line);
  return exitStrict;
}

int runSession::End(const runStop& s) {
  // The ticks before it stand: the summary closes the run as at its end.
  w->report.Summary(summaryOf(*w, w->sel.running));
  closed = true;
  w->close(s.status);
  out.Err(s.why);
  return s.status;
}

}  // namespace larkbench
