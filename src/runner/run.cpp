#include "runner/run.h"

#include <chrono>
#include <memory>
#include <set>

#include "base/clock.h"
#include "base/format.h"
#include "base/path.h"
#include "events/historian.h"
#include "plugin/host.h"
#include "runner/describe.h"
#include "runner/expect.h"
#include "runner/fake_state.h"
#include "runner/feed.h"
#include "runner/fixtures.h"
#include "runner/flags.h"
#include "runner/json_lines.h"
#include "runner/png.h"
#include "runner/print_sink.h"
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
// What a measured duration prints as under --virtual-time.
inline constexpr const char* measuredPlaceholder = "?ms";

std::string joined(const std::vector<std::string>& items, const char* sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
  return out;
}

// Fills the host's options from the flags, the scripted game and the runner's fakes.
plugin::Options makeOptions(const Flags& f, const std::string& dir, fakeState& game,
                            printSink& sink, fakeKeys& keys, events::Historian& historian,
                            const std::shared_ptr<const skylark::game::Terrain>& grid,
                            Output& out, jsonLines* json) {
  const bool live = !f.notOk;
  plugin::Options o;
  o.Dir = dir;
  o.State = &game;
  o.Input = &sink;
  o.KeyState = &keys;
  o.Screen = [] { return std::pair<int, int>(screenW, screenH); };
  o.MapShown = [&f, live] { return f.map && live; };
  o.Focused = [&f] { return f.focused; };
  if (json) {
    if (!f.quiet) {
      o.LogAbout = [json](const std::string& plugin, const std::string& format,
                          const base::Args& args) { json->Log(plugin, base::Format(format, args)); };
    }
    o.Attempt = [json](const plugin::InputAttempt& a) { json->Attempt(a); };
  }
  if (!f.quiet) {
    o.Log = [&out](const std::string& format, const base::Args& args) {
      out.Out("· ");
      out.Out(base::Format(format, args));
      out.Out("\n");
    };
  } else {
    o.Log = [](const std::string&, const base::Args&) {};
  }
  StubViews views = stubViews(f);
  o.Project = views.Project;
  o.Camera = views.Camera;
  o.CameraOK = views.CameraOK;
  o.TacProject = views.TacProject;
  o.TacShown = views.TacShown;
  o.EntityRadius = entityRadius;
  o.Terrain = [grid]() -> std::pair<const skylark::game::Terrain*, bool> {
    if (!grid) return {nullptr, false};
    return {grid.get(), skylark::game::Valid(grid.get())};
  };
  o.Tick = realTick;
  o.Budget = realTick;
  o.TacUnproject = views.TacUnproject;
  o.TacZoom = views.TacZoom;
  o.Landmarks = [&game](float, float, bool) { return game.Landmarks(); };
  o.Routes = [&game] { return game.Routes(); };
  const bool entLive = f.entities && live;
  o.Events = [&historian, entLive]() -> std::pair<events::EventsSnapshot, bool> {
    return {historian.Snapshot(), entLive};
  };
  return o;
}

// The target's name, its companions' and its settings, before the first tick.
void printHeader(Output& out, const std::string& targetFile, const PluginPtr& targetPlugin,
                 const std::vector<PluginPtr>& companions,
                 const std::vector<plugin::Setting>& settings) {
  out.Out(Sprintf("\n%s — %s\n", targetFile, targetPlugin->Name()));
  for (const PluginPtr& c : companions) out.Out(Sprintf("with %s — %s\n", c->File, c->Name()));
  if (!settings.empty()) {
    out.Out("settings (id, type, current value):\n");
    for (const plugin::Setting& s : settings) {
      out.Out(Sprintf("  %-14s %-8s %s\n", s.ID, s.Type, targetPlugin->SettingValue(s.ID).String()));
    }
  }
  out.Out("\n");
}

// The same as objects: the target with its settings, then each companion.
void reportHeader(jsonLines& json, const std::string& targetFile, const PluginPtr& targetPlugin,
                  const std::vector<PluginPtr>& companions,
                  const std::vector<plugin::Setting>& settings) {
  std::vector<settingRow> rows;
  for (const plugin::Setting& s : settings) {
    rows.push_back({s.ID, s.Type, targetPlugin->SettingValue(s.ID).String()});
  }
  json.Plugin("target", targetFile, targetPlugin->Name(), rows);
  for (const PluginPtr& c : companions) json.Plugin("companion", c->File, c->Name(), {});
}

// One tick as an object: the target's time (none under virtual time), ops and error, and each
// companion's count and error.
void reportTick(jsonLines& json, int tick, bool virtualTime, const PluginPtr& targetPlugin,
                const std::vector<draw::DrawOp>& ops, const std::vector<PluginPtr>& companions) {
  std::optional<double> ms;
  if (!virtualTime) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(targetPlugin->LastTick());
    ms = static_cast<double>(micros.count()) / 1000;
  }
  std::vector<companionTick> rows;
  for (const PluginPtr& c : companions) rows.push_back({c->File, c->Ops().size(), c->Err()});
  json.Tick(tick, ms, ops, targetPlugin->Err(), rows);
}

// The closing summary: keys, mouse, override and event totals.
void printSummary(Output& out, const Flags& f, const printSink& sink,
                  const events::EventsSnapshot& snap) {
  if (!sink.taps.empty()) {
    out.Out(Sprintf("keys pressed: %s\n", joined(sink.taps, ", ")));
  } else if (f.allowKeys) {
    out.Out("keys pressed: none\n");
  } else {
    out.Out("keys pressed: none (--allow-keys not set, so any attempts were refused)\n");
  }
  if (sink.mouseOps > 0) {
    out.Out(Sprintf("mouse: %d operation(s) — see the MOUSE lines above\n", sink.mouseOps));
  } else if (f.allowMouse) {
    out.Out("mouse: never used\n");
  } else {
    out.Out("mouse: never used (--allow-mouse not set, so any attempts were refused)\n");
  }
  if (sink.overrideHolds > 0 || sink.counterReleases > 0) {
    out.Out(Sprintf("override: %d hold(s), %d counter-release(s) — see the OVERRIDE lines above\n",
                    sink.overrideHolds, sink.counterReleases));
  } else if (f.allowOverride) {
    out.Out("override: never used\n");
  } else {
    out.Out("override: never used (--allow-override not set, so any attempts were refused)\n");
  }
  out.Out(Sprintf("events: kills %d, casts %d, damage %d\n", snap.Tally.Kills, snap.Tally.Casts,
                  snap.Tally.DamageTaken));
}

// The same as one object, with each running plugin's standing.
void reportSummary(jsonLines& json, const Flags& f, const printSink& sink,
                   const events::EventsSnapshot& snap, const std::vector<PluginPtr>& running) {
  runSummary s;
  s.keysPressed = sink.taps;
  s.mouseOps = sink.mouseOps;
  s.overrideHolds = sink.overrideHolds;
  s.counterReleases = sink.counterReleases;
  s.allowKeys = f.allowKeys;
  s.allowMouse = f.allowMouse;
  s.allowOverride = f.allowOverride;
  s.kills = snap.Tally.Kills;
  s.casts = snap.Tally.Casts;
  s.damage = snap.Tally.DamageTaken;
  for (const PluginPtr& p : running) {
    plugin::Status st = p->Status();
    s.plugins.push_back({p->File, st.State, st.Err, st.Errors, st.Timeouts, st.Overdraws});
  }
  json.Summary(s);
}

// The run proper, from the scripted game to the closed host: everything but the flags and the
// --expect check. wall is the real clock: the runner sleeps on it and hook deadlines run on it.
int runPlugin(const Flags& f, const std::string& target, Output& out, base::Clock& wall);
int checkExpected(const Flags& f, const std::string& want, const std::string& got, int status,
                  Output& out);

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
  if (f.level > 100) {
    out.Err(Sprintf("--level %d is above the level cap of 100\n", f.level));
    return exitUsage;
  }
  if (f.virtualTime && f.realtime) {
    out.Err("--realtime cannot be combined with --virtual-time: virtual time never sleeps, it "
            "moves one tick per pass\n");
    return exitUsage;
  }
  if (f.expectUpdate && f.expect.empty()) {
    out.Err("--expect-update needs --expect FILE, the file to write\n");
    return exitUsage;
  }
  if (std::optional<std::string> bad = pngFlagsError(f)) {
    out.Err(*bad);
    return exitUsage;
  }
  if (std::optional<std::string> bad = watchConflict(f.watch, !f.expect.empty(), f.strict)) {
    out.Err(*bad);
    return exitUsage;
  }
  if (f.watch) return Watch(args, base::FolderOf(*split.target), out);
  std::string want, got;
  if (!f.expect.empty()) {
    if (!f.expectUpdate) {
      if (base::MaybeError err = ReadExpected(f.expect, want)) {
        out.Err(Sprintf("--expect: %v (run once with --expect-update to write it)\n", *err));
        return exitUsage;
      }
    }
    out.CopyTo(&got, maxExpectBytes);
  }
  const int status = runPlugin(f, *split.target, out, wall);
  if (f.expect.empty() || (status != exitRun && status != exitStrict)) return status;
  return checkExpected(f, want, got, status, out);
}

namespace {

int runPlugin(const Flags& f, const std::string& target, Output& out, base::Clock& wall) {
  const std::string dir = base::FolderOf(target);
  const std::string targetFile = base::LastElement(target);

  const render::Entry* renderer = nullptr;
  render::Scene picture;
  if (!f.png.empty()) {
    auto [entry, err] = loadRenderer();
    if (err) {
      out.Err(Sprintf("--png: %v\n", *err));
      return exitUsage;
    }
    renderer = entry;
    picture = pngScene(f);
  }

  fakeState game(f);

  std::unique_ptr<jsonLines> json;
  if (f.json) json = std::make_unique<jsonLines>(out);
  // A line of the runner's own: "· " and the text, or a notice object.
  auto notice = [&](const std::string& text) {
    if (json) {
      json->Notice(text);
    } else {
      out.Out("· " + text + "\n");
    }
  };

  std::shared_ptr<const skylark::game::Terrain> grid;
  if (!f.terrain.empty()) {
    skylark::terrainfix::Loaded t = skylark::terrainfix::loadTerrainFixture(f.terrain);
    if (t.err) {
      out.Err(Sprintf("--terrain: %v\n", *t.err));
      return exitUsage;
    }
    grid = t.grid;
    if (!f.quiet) {
      notice(Sprintf("terrain: %s %dx%d, %d walkable cells", t.name, grid ? grid->Width : 0,
                     grid ? grid->Height : 0, skylark::game::WalkableCells(grid.get())));
    }
  }

  // Game time: the real clock, or under --virtual-time one that moves only by a tick per pass.
  base::FakeClock virtualClock;
  base::Clock& clock = f.virtualTime ? static_cast<base::Clock&>(virtualClock) : wall;
  plugin::SyntheticLedger ledger(clock);
  printSink sink(out, ledger);
  if (json) sink.report = [&json](const sinkEvent& ev) { json->Input(ev); };
  fakeKeys keys(splitList(f.heldKeys), splitList(f.pressedKeys), splitList(f.mouseButtons),
                f.idleMs, f.mouseX, f.mouseY);
  events::Historian historian;
  const base::TimePoint startTime = clock.Now();

  plugin::Options options = makeOptions(f, dir, game, sink, keys, historian, grid, out, json.get());
  options.GameClock = &clock;
  options.DeadlineClock = &wall;
  if (f.virtualTime) options.MeasuredPlaceholder = measuredPlaceholder;
  std::unique_ptr<Host> host = Host::New(std::move(options));
  host->Load();

  if (f.entities && !f.quiet) {
    if (f.notOk) {
      notice("landmarks and routes: UNKNOWN (--not-ok), as they are while the game is unreadable");
    } else {
      std::size_t n = game.Landmarks().first.size();
      notice(Sprintf("landmarks: %d fixture rows + 2 map-layout rows (approximate)", n - 2));
      notice("routes: 2 stub routes");
    }
  }

  if (f.allowKeys) host->SetAllowKeys(true);

  std::set<std::string> wanted = parseWith(f.with, targetFile);
  PluginPtr targetPlugin;
  std::vector<PluginPtr> companions;
  for (const PluginPtr& p : host->Plugins()) {
    if (p->File == targetFile) {
      targetPlugin = p;
      host->SetEnabled(*p, true);
    } else if (wanted.erase(p->File)) {
      companions.push_back(p);
      host->SetEnabled(*p, true);
    } else {
      host->SetEnabled(*p, false);
    }
  }
  if (!wanted.empty()) {
    std::vector<std::string> names(wanted.begin(), wanted.end());
    out.Err(Sprintf("\n--with: %s did not load from %s — either the file is not there (the runner "
                    "loads exactly one folder, the target's, so a companion must sit beside it) or "
                    "it failed to parse; re-run without --quiet to see which\n",
                    joined(names, ", "), dir));
    host->Close();
    return exitUsage;
  }
  if (!targetPlugin) {
    out.Err(Sprintf("\n%s did not load — see the messages above (or re-run without --quiet)\n",
                    targetFile));
    host->Close();
    return exitLoadFailure;
  }
  if (targetPlugin->Status().State == plugin::StateFailed) {
    out.Err(Sprintf("\n%s failed to load:\n  %s\n", targetFile, targetPlugin->Err()));
    host->Close();
    return exitLoadFailure;
  }
  for (const PluginPtr& c : companions) {
    if (c->Status().State == plugin::StateFailed) {
      out.Err(Sprintf("\n--with %s failed to load:\n  %s\n", c->File, c->Err()));
      host->Close();
      return exitLoadFailure;
    }
  }

  std::vector<PluginPtr> running{targetPlugin};
  running.insert(running.end(), companions.begin(), companions.end());
  bool realtime = f.realtime;
  if (f.allowKeys) {
    for (const PluginPtr& p : running) host->SetPluginAllowKeys(*p, true);
  }
  if (f.allowMouse) {
    host->SetAllowMouse(true);
    for (const PluginPtr& p : running) host->SetPluginAllowMouse(*p, true);
  }
  if (f.allowOverride) {
    host->SetAllowOverride(true);
    for (const PluginPtr& p : running) host->SetPluginAllowOverride(*p, true);
    if (!f.allowKeys) {
      notice("--allow-override without --allow-keys: a session that holds or suppresses keys "
             "will be refused (steer-only sessions still run). Add --allow-keys to exercise the "
             "hold scheme.");
    }
    if (!f.allowMouse) {
      notice("--allow-override without --allow-mouse: a steer_x/steer_y session will be "
             "refused. Add --allow-mouse to exercise the steer scheme.");
    }
    if (f.virtualTime) {
      if (!f.quiet) {
        notice("--allow-override under --virtual-time: override timing follows the virtual "
               "clock, so ticks do not sleep");
      }
    } else if (!realtime) {
      realtime = true;
      if (!f.quiet) {
        notice("--allow-override forces --realtime: override timing is wall-clock, so ticks "
               "sleep their real 50ms");
      }
    }
  }

  std::vector<plugin::Setting> settings = targetPlugin->Settings();
  if (json) {
    reportHeader(*json, targetFile, targetPlugin, companions, settings);
  } else {
    printHeader(out, targetFile, targetPlugin, companions, settings);
  }

  for (int i = 1; i <= f.ticks; ++i) {
    if (realtime && i > 1) wall.Sleep(realTick);
    game.tick = i;
    double at = std::chrono::duration<double>(clock.Now() - startTime).count();
    std::vector<events::Event> evs = feedHistorian(historian, game, at);
    host->Step();
    // A pass takes one tick of game time, so the override frame after it sees the tick's end.
    if (f.virtualTime) virtualClock.Advance(realTick);
    host->OverrideFrame();
    if (renderer && i == pngTick(f)) {
      for (const PluginPtr& c : companions) {
        std::vector<draw::DrawOp> theirs = c->Ops();
        picture.Ops.insert(picture.Ops.end(), theirs.begin(), theirs.end());
      }
      std::vector<draw::DrawOp> ours = targetPlugin->Ops();
      picture.Ops.insert(picture.Ops.end(), ours.begin(), ours.end());
    }
    if (json) {
      reportTick(*json, i, f.virtualTime, targetPlugin, targetPlugin->Ops(), companions);
      json->Events(i, evs);
      continue;
    }
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(targetPlugin->LastTick());
    // The published list is described where it lies, under the plugin's lock, straight into
    // the output buffer: no copy of the ops, no text of a line of its own.
    std::size_t drawn = 0;
    targetPlugin->withPublished([&](const std::vector<draw::DrawOp>& ops) {
      drawn = ops.size();
      out.Write([&](std::string& text) {
        if (f.virtualTime) {
          base::Appendf(text, "tick %d (%s, %d draw call(s))\n", i, measuredPlaceholder, drawn);
        } else {
          base::Appendf(text, "tick %d (%.2fms, %d draw call(s))\n", i,
                        static_cast<double>(micros.count()) / 1000, drawn);
        }
        for (const draw::DrawOp& op : ops) {
          text += "  ";
          describeTo(text, op);
          text += '\n';
        }
      });
    });
    std::string err = targetPlugin->Err();
    if (!err.empty()) out.Out(Sprintf("  ERROR: %s\n", err));
    if (drawn == 0 && err.empty()) out.Out("  (drew nothing)\n");
    if (!evs.empty()) out.Out("  events: " + describeEvents(evs) + "\n");
    for (const PluginPtr& c : companions) {
      std::size_t cdrawn = 0;
      c->withPublished([&](const std::vector<draw::DrawOp>& ops) { cdrawn = ops.size(); });
      std::string cerr = c->Err();
      out.Write([&](std::string& text) {
        base::Appendf(text, "  (with %s: %d draw call(s)", c->File, cdrawn);
        if (!cerr.empty()) text.append(", ERROR: ").append(cerr);
        text += ")\n";
      });
    }
    out.Out("\n");
  }

  events::EventsSnapshot snap = historian.Snapshot();
  if (json) {
    reportSummary(*json, f, sink, snap, running);
  } else {
    printSummary(out, f, sink, snap);
  }
  if (renderer) {
    if (base::MaybeError err = writePNG(*renderer, picture, f.png)) {
      out.Err(Sprintf("--png: %v\n", *err));
      host->Close();
      return exitOutputLost;
    }
    if (!f.quiet) notice(Sprintf("png: tick %d drawn to %s", pngTick(f), f.png));
  }
  host->Close();
  if (f.strict) {
    if (std::string line = StrictLine(running); !line.empty()) {
      out.Err(line);
      return exitStrict;
    }
  }
  return exitRun;
}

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
