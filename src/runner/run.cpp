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
#include "runner/report.h"
#include "runner/strict.h"
#include "runner/views.h"
#include "runner/scenario.h"
#include "runner/watch.h"
#include "runner/world.h"
#include "runner/world_calls.h"
#include "terrainfix/terrainfix.h"

namespace larkbench {

using base::Sprintf;
using plugin::Host;
using plugin::PluginPtr;

namespace {

inline constexpr auto realTick = std::chrono::milliseconds(50);

// Why a run ends early: the text for the error stream and the exit status.
struct stop {
  std::string why;
  int status;
};

// The --png picture: the renderer, loaded before anything runs, and the scene it paints.
struct picture {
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

// Loads the renderer when --png asks for a picture.
std::optional<stop> loadPicture(const Flags& f, picture& pic) {
  if (f.png.empty()) return std::nullopt;
  auto [entry, err] = loadRenderer();
  if (err) return stop{Sprintf("--png: %v\n", *err), exitUsage};
  pic.renderer = entry;
  return std::nullopt;
}

// Loads the --terrain fixture, with its notice.
std::optional<stop> loadTerrain(const Flags& f, Report& report,
                                std::shared_ptr<const game::Terrain>& grid) {
  if (f.terrain.empty()) return std::nullopt;
  terrainfix::Loaded t = terrainfix::loadTerrainFixture(f.terrain);
  if (t.err) return stop{Sprintf("--terrain: %v\n", *t.err), exitUsage};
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
std::optional<stop> applySets(world& w, const std::string& targetFile) {
  for (const std::string& spec : w.f.set) {
    const std::size_t eq = spec.find('=');
    std::string file = targetFile, id = spec.substr(0, eq);
    if (const std::size_t colon = id.find(".lua:"); colon != std::string::npos) {
      file = id.substr(0, colon + 4);
      id = id.substr(colon + 5);
    }
    if (eq == std::string::npos || id.empty()) {
      return stop{Sprintf("--set %s: expected ID=VALUE or FILE.lua:ID=VALUE\n", spec), exitUsage};
    }
    const std::string value = spec.substr(eq + 1);
    PluginPtr p;
    for (const PluginPtr& r : w.sel.running) {
      if (r->File == file) p = r;
    }
    if (!p) {
      return stop{Sprintf("--set %s: %s is neither the target nor a --with companion\n", spec,
                          file),
                  exitUsage};
    }
    auto [decl, declared] = p->settings->decl(id);
    if (!declared) {
      return stop{Sprintf("--set %s: %s declares no setting %q\n", spec, file, id), exitUsage};
    }
    auto [v, err] = decl.parse(value);
    if (err) return stop{Sprintf("--set %s: %v\n", spec, *err), exitUsage};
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

// The scenario of --scenario, loaded before anything runs, and the world it acts through.
struct script {
  std::unique_ptr<Scenario> scenario;
  std::unique_ptr<worldCalls> calls;

  // What a call of the scenario came to: its error, or the reload it asked for failing, ends
  // the run.
  std::optional<stop> after(base::MaybeError err) {
    if (!err) err = calls->afterCall();
    if (!err) return std::nullopt;
    return stop{Sprintf("--scenario: %v\n", *err), exitUsage};
  }
};

std::optional<stop> loadScenario(const Flags& f, base::Clock& wall, script& s) {
  if (f.scenario.empty()) return std::nullopt;
  auto [scenario, err] = Scenario::Load(f.scenario, wall);
  if (err) return stop{Sprintf("--scenario: %v\n", *err), exitUsage};
  s.scenario = std::move(scenario);
  return std::nullopt;
}

// The ticks: the scenario's on_tick, the historian fed, one pass and one override frame, the
// picture's ops on its tick, the tick reported, and the scenario's on_input for each input
// attempt of the tick. A scenario's error ends them.
std::optional<stop> tickLoop(world& w, picture& pic, script& s) {
  const Flags& f = w.f;
  w.keepAttempts = s.scenario != nullptr;
  for (int i = 1; i <= f.ticks; ++i) {
    if (realTicks(w) && i > 1) w.wall.Sleep(realTick);
    w.scripted.tick = i;
    w.keys.startTick();
    if (s.scenario) {
      if (std::optional<stop> end = s.after(s.scenario->OnTick(i))) return end;
    }
    double at = std::chrono::duration<double>(w.clock.Now() - w.startTime).count();
    std::vector<events::Event> evs = feedHistorian(w.historian, w.scripted, at);
    w.attempts.clear();
    w.host->Step();
    // A pass takes one tick of game time, so the override frame after it sees the tick's end.
    if (f.virtualTime) w.virtualClock.Advance(realTick);
    w.host->OverrideFrame();
    if (pic.renderer && i == pngTick(f)) pic.take(w);
    std::optional<std::chrono::microseconds> took;
    if (!f.virtualTime) {
      took = std::chrono::duration_cast<std::chrono::microseconds>(w.sel.target->LastTick());
    }
    w.report.Tick({i, took, *w.sel.target, w.sel.companions, evs});
    if (!s.scenario) continue;
    const std::vector<plugin::InputAttempt> attempts = std::move(w.attempts);
    for (const plugin::InputAttempt& a : attempts) {
      if (std::optional<stop> end = s.after(s.scenario->OnInput(i, a))) return end;
    }
  }
  return std::nullopt;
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

// After the last tick: the summary, the picture, the host closed, and --strict's verdict.
int finish(world& w, const picture& pic, Output& out) {
  w.report.Summary(summaryOf(w, w.sel.running));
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
  std::string line = StrictLine(w.sel.running);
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
  script scenario;
  std::shared_ptr<const game::Terrain> grid;
  std::optional<stop> early = loadPicture(f, pic);
  if (!early) early = loadScenario(f, wall, scenario);
  if (!early) early = loadTerrain(f, *report, grid);
  if (early) {
    out.Err(early->why);
    return early->status;
  }
  world w(f, wall, *report, grid, dir);
  noteFixtures(w);
  // The master switch comes before the selection, so its line is the first of the grants.
  if (f.allowKeys) w.host->SetAllowKeys(true);
  std::optional<stop> s = choose(w, targetFile, dir, w.sel);
  if (!s) {
    grant(w, w.sel.running);
    s = applySets(w, targetFile);
  }
  if (s) {
    out.Err(s->why);
    return w.close(s->status);
  }
  if (scenario.scenario) {
    scenario.calls = std::make_unique<worldCalls>(w, f.scenario);
    scenario.scenario->Bind(*scenario.calls);
  }
  report->Header(headerOf(w.sel, targetFile));
  if (std::optional<stop> end = tickLoop(w, pic, scenario)) {
    // The ticks before it stand: the summary closes the run as at its end.
    w.report.Summary(summaryOf(w, w.sel.running));
    w.close(end->status);
    out.Err(end->why);
    return end->status;
  }
  return finish(w, pic, out);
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
