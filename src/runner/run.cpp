#include "runner/run.h"

#include <chrono>
#include <memory>
#include <optional>
#include <set>

#include "base/clock.h"
#include "base/format.h"
#include "base/path.h"
#include "events/historian.h"
#include "plugin/host.h"
#include "runner/expect.h"
#include "runner/fake_state.h"
#include "runner/feed.h"
#include "runner/flags.h"
#include "runner/png.h"
#include "runner/print_sink.h"
#include "runner/profile.h"
#include "runner/report.h"
#include "runner/strict.h"
#include "runner/views.h"
#include "runner/watch.h"
#include "terrainfix/terrainfix.h"

namespace larkbench {

using base::Sprintf;
using plugin::Host;
using plugin::PluginPtr;

namespace {

inline constexpr double entityRadius = 3000;
inline constexpr auto realTick = std::chrono::milliseconds(50);

// What a run builds around the host: the game clock, the scripted game, the printing sink and
// the scripted keyboard, the historian, and the host over them, loaded. Each member is built
// from those above it; the host holds pointers to them all, so a world never moves.
struct world {
  world(const Flags& f, base::Clock& wall, Report& report,
        std::shared_ptr<const game::Terrain> terrain, const std::string& dir, profiling& prof);
  world(const world&) = delete;
  world& operator=(const world&) = delete;

  // Closes the host (every plugin's on_unload runs) and returns status.
  int close(int status) {
    host->Close();
    return status;
  }

  const Flags& f;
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
  const std::shared_ptr<const game::Terrain> grid;  // --terrain's, or none
  profiling& prof;
  std::unique_ptr<Host> host;

 private:
  plugin::Options options(const std::string& dir);
};

world::world(const Flags& f, base::Clock& wall, Report& report,
             std::shared_ptr<const game::Terrain> terrain, const std::string& dir,
             profiling& prof)
    : f(f),
      report(report),
      wall(wall),
      clock(f.virtualTime ? static_cast<base::Clock&>(virtualClock) : wall),
      scripted(f),
      ledger(clock),
      sink(report, ledger),
      keys(splitList(f.heldKeys), splitList(f.pressedKeys), splitList(f.mouseButtons), f.idleMs,
           f.mouseX, f.mouseY),
      startTime(clock.Now()),
      grid(std::move(terrain)),
      prof(prof) {
  host = Host::New(options(dir));
  host->Load();
}

// The host's options: the scripted game, the fakes, the stub views and the report.
plugin::Options world::options(const std::string& dir) {
  const bool live = !f.notOk;
  plugin::Options o;
  o.Dir = dir;
  o.State = &scripted;
  o.Input = &sink;
  o.KeyState = &keys;
  o.Screen = [] { return std::pair<int, int>(screenW, screenH); };
  o.MapShown = [this, live] { return f.map && live; };
  o.Focused = [this] { return f.focused; };
  o.Log = [](const std::string&, const base::Args&) {};
  if (!f.quiet) {
    o.LogAbout = [this](const std::string& plugin, const std::string& format,
                        const base::Args& args) { report.Log(plugin, base::Format(format, args)); };
  }
  o.Attempt = [this](const plugin::InputAttempt& a) { report.Attempt(a); };
  StubViews views = stubViews(f);
  o.Project = views.Project;
  o.Camera = views.Camera;
  o.CameraOK = views.CameraOK;
  o.TacProject = views.TacProject;
  o.TacShown = views.TacShown;
  o.TacUnproject = views.TacUnproject;
  o.TacZoom = views.TacZoom;
  o.EntityRadius = entityRadius;
  o.Terrain = [grid = grid]() -> std::pair<const game::Terrain*, bool> {
    if (!grid) return {nullptr, false};
    return {grid.get(), game::Valid(grid.get())};
  };
  o.Tick = realTick;
  o.Budget = realTick;
  o.Landmarks = [this](float, float, bool) { return scripted.Landmarks(); };
  o.Routes = [this] { return scripted.Routes(); };
  const bool entLive = f.entities && live;
  o.Events = [this, entLive]() -> std::pair<events::EventsSnapshot, bool> {
    return {historian.Snapshot(), entLive};
  };
  o.GameClock = &clock;
  o.DeadlineClock = &wall;
  if (f.virtualTime) o.MeasuredPlaceholder = measuredPlaceholder;
  prof.attach(o);
  return o;
}

// The plugins that run: the target and the --with companions, in host order.
struct selection {
  PluginPtr target;
  std::vector<PluginPtr> companions;
  std::vector<PluginPtr> running;  // the target, then the companions
};

// Why a run ends early: the text for the error stream and the exit status.
struct stop {
  std::string why;
  int status;
};

// The --png picture: the renderer, loaded before anything runs, and the scene it paints.
struct picture {
  const render::Entry* renderer = nullptr;
  render::Scene scene;

  // Adds what the running plugins published: the companions first, the target on top.
  void take(const selection& sel) {
    for (const PluginPtr& c : sel.companions) {
      std::vector<draw::DrawOp> theirs = c->Ops();
      scene.Ops.insert(scene.Ops.end(), theirs.begin(), theirs.end());
    }
    std::vector<draw::DrawOp> ours = sel.target->Ops();
    scene.Ops.insert(scene.Ops.end(), ours.begin(), ours.end());
  }
};

// Loads the renderer when --png asks for a picture.
std::optional<stop> loadPicture(const Flags& f, picture& pic) {
  if (f.png.empty()) return std::nullopt;
  auto [entry, err] = loadRenderer();
  if (err) return stop{Sprintf("--png: %v\n", *err), exitUsage};
  pic.renderer = entry;
  pic.scene = pngScene(f);
  return std::nullopt;
}

// Loads the --terrain fixture, with its notice.
std::optional<stop> loadTerrain(const Flags& f, Report& report,
                                std::shared_ptr<const game::Terrain>& grid) {
  if (f.terrain.empty()) return std::nullopt;
  terrainfix::Loaded t = terrainfix::loadTerrainFixture(f.terrain);
  if (t.err) return stop{Sprintf("--terrain: %v\n", *t.err), exitUsage};
  grid = t.grid;
  if (!f.quiet) {
    report.Notice(Sprintf("terrain: %s %dx%d, %d walkable cells", t.name, grid ? grid->Width : 0,
                          grid ? grid->Height : 0, game::WalkableCells(grid.get())));
  }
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
std::optional<stop> choose(world& w, const std::string& targetFile, const std::string& dir,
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
    return stop{Sprintf("\n--with: %s did not load from %s — either the file is not there (the "
                        "runner loads exactly one folder, the target's, so a companion must sit "
                        "beside it) or it failed to parse; re-run without --quiet to see which\n",
                        list, dir),
                exitUsage};
  }
  if (!sel.target) {
    return stop{Sprintf("\n%s did not load — see the messages above (or re-run without --quiet)\n",
                        targetFile),
                exitLoadFailure};
  }
  if (sel.target->Status().State == plugin::StateFailed) {
    return stop{Sprintf("\n%s failed to load:\n  %s\n", targetFile, sel.target->Err()),
                exitLoadFailure};
  }
  for (const PluginPtr& c : sel.companions) {
    if (c->Status().State == plugin::StateFailed) {
      return stop{Sprintf("\n--with %s failed to load:\n  %s\n", c->File, c->Err()),
                  exitLoadFailure};
    }
  }
  sel.running.push_back(sel.target);
  sel.running.insert(sel.running.end(), sel.companions.begin(), sel.companions.end());
  return std::nullopt;
}

// The notices of --allow-override. Returns whether the ticks sleep their real 50ms.
bool noteOverride(const Flags& f, Report& report) {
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
    return false;
  }
  if (!f.realtime && !f.quiet) {
    report.Notice("--allow-override forces --realtime: override timing is wall-clock, so ticks "
                  "sleep their real 50ms");
  }
  return true;
}

// Grants every running plugin the permissions the flags ask for. Returns whether the ticks
// sleep their real 50ms.
bool grant(world& w, const std::vector<PluginPtr>& running) {
  Host& host = *w.host;
  if (w.f.allowKeys) {
    for (const PluginPtr& p : running) host.SetPluginAllowKeys(*p, true);
  }
  if (w.f.allowMouse) {
    host.SetAllowMouse(true);
    for (const PluginPtr& p : running) host.SetPluginAllowMouse(*p, true);
  }
  if (!w.f.allowOverride) return w.f.realtime;
  host.SetAllowOverride(true);
  for (const PluginPtr& p : running) host.SetPluginAllowOverride(*p, true);
  return noteOverride(w.f, w.report);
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

// The ticks: the historian fed, one pass and one override frame, the picture's ops on its
// tick, and the tick reported.
void tickLoop(world& w, const selection& sel, bool realtime, picture& pic) {
  const Flags& f = w.f;
  for (int i = 1; i <= f.ticks; ++i) {
    if (realtime && i > 1) w.wall.Sleep(realTick);
    w.scripted.tick = i;
    double at = std::chrono::duration<double>(w.clock.Now() - w.startTime).count();
    std::vector<events::Event> evs = feedHistorian(w.historian, w.scripted, at);
    w.host->Step();
    // A pass takes one tick of game time, so the override frame after it sees the tick's end.
    if (f.virtualTime) w.virtualClock.Advance(realTick);
    w.host->OverrideFrame();
    if (pic.renderer && i == pngTick(f)) pic.take(sel);
    std::optional<std::chrono::microseconds> took;
    if (!f.virtualTime) {
      took = std::chrono::duration_cast<std::chrono::microseconds>(sel.target->LastTick());
    }
    w.report.Tick({i, took, *sel.target, sel.companions, evs});
  }
}

runSummary summaryOf(world& w, const std::vector<PluginPtr>& running) {
  runSummary s;
  s.keysPressed = w.sink.taps;
  s.mouseOps = w.sink.mouseOps;
  s.overrideHolds = w.sink.overrideHolds;
  s.counterReleases = w.sink.counterReleases;
  s.allowKeys = w.f.allowKeys;
  s.allowMouse = w.f.allowMouse;
  s.allowOverride = w.f.allowOverride;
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

// After the last tick: the summary, the picture, the host closed, and --strict's verdict.
int finish(world& w, const selection& sel, const picture& pic, Output& out) {
  w.report.Summary(summaryOf(w, sel.running));
  if (pic.renderer) {
    std::size_t leftOut = 0;
    if (base::MaybeError err = writePNG(*pic.renderer, pic.scene, w.f.png, leftOut)) {
      out.Err(Sprintf("--png: %v\n", *err));
      return w.close(exitOutputLost);
    }
    // A tick too costly to paint whole says so, rather than showing a picture short of shapes.
    std::string drawn = Sprintf("png: tick %d drawn to %s", pngTick(w.f), w.f.png);
    if (leftOut > 0) drawn += Sprintf(" (%d shapes left out: too costly to paint)", leftOut);
    if (!w.f.quiet) w.report.Notice(drawn);
  }
  w.close(exitRun);
  if (!w.f.strict) return exitRun;
  std::string line = StrictLine(sel.running);
  if (line.empty()) return exitRun;
  out.Err(line);
  return exitStrict;
}

// The run proper, from the scripted game to the closed host: everything but the flags and the
// --expect check.
int runPlugin(const Flags& f, const std::string& target, Output& out, base::Clock& wall) {
  const std::string dir = base::FolderOf(target);
  const std::string targetFile = base::LastElement(target);
  std::unique_ptr<Report> report = makeReport(f, out);
  picture pic;
  std::shared_ptr<const game::Terrain> grid;
  std::optional<stop> early = loadPicture(f, pic);
  if (!early) early = loadTerrain(f, *report, grid);
  if (early) {
    out.Err(early->why);
    return early->status;
  }
  profiling prof(f, targetFile);
  if (std::optional<std::string> bad = prof.prepare()) {
    out.Err(*bad);
    return exitUsage;
  }
  world w(f, wall, *report, grid, dir, prof);
  noteFixtures(w);
  // The master switch comes before the selection, so its line is the first of the grants.
  if (f.allowKeys) w.host->SetAllowKeys(true);
  selection sel;
  if (std::optional<stop> s = choose(w, targetFile, dir, sel)) {
    out.Err(s->why);
    return prof.finish(w.close(s->status), out);
  }
  const bool realtime = grant(w, sel.running);
  report->Header(headerOf(sel, targetFile));
  tickLoop(w, sel, realtime, pic);
  return prof.finish(finish(w, sel, pic, out), out);
}

// The complaint (with its line end) when the flags cannot make one run together.
std::optional<std::string> flagsConflict(const Flags& f) {
  if (f.level > 100) return Sprintf("--level %d is above the level cap of 100\n", f.level);
  if (f.virtualTime && f.realtime) {
    return std::string("--realtime cannot be combined with --virtual-time: virtual time never "
                       "sleeps, it moves one tick per pass\n");
  }
  if (f.expectUpdate && f.expect.empty()) {
    return std::string("--expect-update needs --expect FILE, the file to write\n");
  }
  if (std::optional<std::string> bad = pngFlagsError(f)) return bad;
  if (std::optional<std::string> bad = profileFlagsError(f)) return bad;
  return watchConflict(f.watch, !f.expect.empty(), f.strict);
}

int checkExpected(const Flags& f, const std::string& want, const std::string& got, int status,
                  Output& out);

// A run under --expect: the expected file read first, the output kept and then checked.
int runExpecting(const Flags& f, const std::string& target, Output& out, base::Clock& wall) {
  std::string want, got;
  if (!f.expectUpdate) {
    if (base::MaybeError err = ReadExpected(f.expect, want)) {
      out.Err(Sprintf("--expect: %v (run once with --expect-update to write it)\n", *err));
      return exitUsage;
    }
  }
  out.CopyTo(&got, maxExpectBytes);
  const int status = runPlugin(f, target, out, wall);
  if (status != exitRun && status != exitStrict) return status;
  return checkExpected(f, want, got, status, out);
}

}  // namespace

int Run(const std::vector<std::string>& args, Output& out) {
  return Run(args, out, base::RealClock());
}

int Run(const std::vector<std::string>& args, Output& out, base::Clock& wall) {
  SplitArgs split = splitPath(args);
  Flags f;
  ParseResult parsed = ParseFlags(split.rest, f);
  if (parsed.outcome == ParseResult::Outcome::help) {
    out.Err(UsageText());
    return exitRun;
  }
  if (parsed.outcome == ParseResult::Outcome::usageError) {
    out.Err(parsed.complaint + "\n" + UsageText());
    return exitUsage;
  }
  if (!split.target) {
    out.Err(UsageText());
    return exitUsage;
  }
  if (std::optional<std::string> bad = flagsConflict(f)) {
    out.Err(*bad);
    return exitUsage;
  }
  if (f.watch) return Watch(args, base::FolderOf(*split.target), out);
  if (!f.expect.empty()) return runExpecting(f, *split.target, out, wall);
  return runPlugin(f, *split.target, out, wall);
}

namespace {

// What --expect does once the run is over: write the output under --expect-update, otherwise
// compare it with what was expected. status is the run's own.
int checkExpected(const Flags& f, const std::string& want, const std::string& got, int status,
                  Output& out) {
  out.Flush();
  if (out.CopyCut()) {
    out.Err(Sprintf("\n--expect: standard output passed %d bytes, more than --expect keeps, so "
                    "it cannot be compared with %s\n",
                    maxExpectBytes, f.expect));
    return exitExpect;
  }
  if (f.expectUpdate) {
    if (base::MaybeError err = WriteExpected(f.expect, got)) {
      out.Err(Sprintf("\n--expect-update: %v\n", *err));
      return exitExpect;
    }
    return status;
  }
  if (got == want) return status;
  std::string diff;
  if (base::MaybeError err = UnifiedDiff(want, got, f.expect, "standard output", diff)) {
    out.Err(Sprintf("\n--expect: standard output differs from %s, but no diff is shown: %v\n",
                    f.expect, *err));
    return exitExpect;
  }
  out.Err(Sprintf("\n--expect: standard output differs from %s (- expected, + this run):\n",
                  f.expect));
  out.Err(diff);
  return exitExpect;
}

}  // namespace

}  // namespace larkbench
