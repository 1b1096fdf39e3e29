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
#include "runner/fake_state.h"
#include "runner/feed.h"
#include "runner/fixtures.h"
#include "runner/flags.h"
#include "runner/print_sink.h"
#include "terrainfix/terrainfix.h"

namespace larkbench {

using base::Sprintf;
using plugin::Host;
using plugin::PluginPtr;

namespace {

inline constexpr int screenW = 2560, screenH = 1600;
inline constexpr double entityRadius = 3000;
inline constexpr auto realTick = std::chrono::milliseconds(50);

std::string joined(const std::vector<std::string>& items, const char* sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
  return out;
}

// Fills the host's options from the flags, the scripted game and the runner's fakes.
plugin::Options makeOptions(const Flags& f, const std::string& dir, fakeState& game,
                            printSink& sink, fakeKeys& keys, events::Historian& historian,
                            const std::shared_ptr<const skylark::game::Terrain>& grid,
                            Output& out) {
  const bool live = !f.notOk;
  const double px = f.x, py = f.y;
  plugin::Options o;
  o.Dir = dir;
  o.State = &game;
  o.Input = &sink;
  o.KeyState = &keys;
  o.Screen = [] { return std::pair<int, int>(screenW, screenH); };
  o.MapShown = [&f, live] { return f.map && live; };
  o.Focused = [&f] { return f.focused; };
  if (!f.quiet) {
    o.Log = [&out](const std::string& format, const base::Args& args) {
      out.Out("· ");
      out.Out(base::Format(format, args));
      out.Out("\n");
    };
  } else {
    o.Log = [](const std::string&, const base::Args&) {};
  }
  const bool mapLive = f.map && live, entLive = f.entities && live, tacLive = f.tac && live;
  o.Project = [=](double wx, double wy) -> plugin::Projected {
    if (!mapLive) return {};
    return {(wx - px) * 0.1 + 1280, (wy - py) * 0.1 + 720, true};
  };
  o.Camera = [=](double wx, double wy, double wz) -> plugin::Projected {
    if (!entLive) return {};
    return {(wx - px) * 0.2 + 1280, (wy - py) * 0.2 + 800 - 0.1 * wz, true};
  };
  o.CameraOK = [=] { return entLive; };
  o.TacProject = [=](double wx, double wy) -> plugin::Projected {
    if (!tacLive) return {};
    return {(wx - px) / 10 + 1280, (wy - py) / 10 + 800, true};
  };
  o.TacShown = [=] { return tacLive; };
  o.EntityRadius = entityRadius;
  o.Terrain = [grid]() -> std::pair<const skylark::game::Terrain*, bool> {
    if (!grid) return {nullptr, false};
    return {grid.get(), skylark::game::Valid(grid.get())};
  };
  o.Tick = realTick;
  o.Budget = realTick;
  o.TacUnproject = [=](double sx, double sy) -> plugin::Projected {
    if (!tacLive) return {};
    return {(sx - 1280) * 10 + px, (sy - 800) * 10 + py, true};
  };
  o.TacZoom = [=]() -> std::pair<double, bool> {
    if (!tacLive) return {0, false};
    return {10, true};
  };
  o.Landmarks = [&game](float, float, bool) { return game.Landmarks(); };
  o.Routes = [&game] { return game.Routes(); };
  o.Events = [&historian, entLive]() -> std::pair<events::EventsSnapshot, bool> {
    return {historian.Snapshot(), entLive};
  };
  return o;
}


}  // namespace

int Run(const std::vector<std::string>& args, Output& out) {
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
  const std::string target = *split.target;
  const std::string dir = base::FolderOf(target);
  const std::string targetFile = base::LastElement(target);

  fakeState game(f);

  std::shared_ptr<const skylark::game::Terrain> grid;
  if (!f.terrain.empty()) {
    skylark::terrainfix::Loaded t = skylark::terrainfix::loadTerrainFixture(f.terrain);
    if (t.err) {
      out.Err(Sprintf("--terrain: %v\n", *t.err));
      return exitUsage;
    }
    grid = t.grid;
    if (!f.quiet) {
      out.Out(Sprintf("· terrain: %s %dx%d, %d walkable cells\n", t.name, grid ? grid->Width : 0,
                      grid ? grid->Height : 0, skylark::game::WalkableCells(grid.get())));
    }
  }

  base::Clock& clock = base::RealClock();
  plugin::SyntheticLedger ledger(clock);
  printSink sink(out, ledger);
  fakeKeys keys(splitList(f.heldKeys), splitList(f.pressedKeys), splitList(f.mouseButtons),
                f.idleMs, f.mouseX, f.mouseY);
  events::Historian historian;
  const base::TimePoint startTime = clock.Now();

  std::unique_ptr<Host> host =
      Host::New(makeOptions(f, dir, game, sink, keys, historian, grid, out));
  host->Load();

  if (f.entities && !f.quiet) {
    if (f.notOk) {
      out.Out("· landmarks and routes: UNKNOWN (--not-ok), as they are while the game is unreadable\n");
    } else {
      std::size_t n = game.Landmarks().first.size();
      out.Out(Sprintf("· landmarks: %d fixture rows + 2 map-layout rows (approximate)\n", n - 2));
      out.Out("· routes: 2 stub routes\n");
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
      out.Out("· --allow-override without --allow-keys: a session that holds or suppresses keys "
              "will be refused (steer-only sessions still run). Add --allow-keys to exercise the "
              "hold scheme.\n");
    }
    if (!f.allowMouse) {
      out.Out("· --allow-override without --allow-mouse: a steer_x/steer_y session will be "
              "refused. Add --allow-mouse to exercise the steer scheme.\n");
    }
    if (!realtime) {
      realtime = true;
      if (!f.quiet) {
        out.Out("· --allow-override forces --realtime: override timing is wall-clock, so ticks "
                "sleep their real 50ms\n");
      }
    }
  }

  out.Out(Sprintf("\n%s — %s\n", targetFile, targetPlugin->Name()));
  for (const PluginPtr& c : companions) out.Out(Sprintf("with %s — %s\n", c->File, c->Name()));
  std::vector<plugin::Setting> settings = targetPlugin->Settings();
  if (!settings.empty()) {
    out.Out("settings (id, type, current value):\n");
    for (const plugin::Setting& s : settings) {
      out.Out(Sprintf("  %-14s %-8s %s\n", s.ID, s.Type, targetPlugin->SettingValue(s.ID).String()));
    }
  }
  out.Out("\n");

  for (int i = 1; i <= f.ticks; ++i) {
    if (realtime && i > 1) clock.Sleep(realTick);
    game.tick = i;
    double at = std::chrono::duration<double>(clock.Now() - startTime).count();
    std::vector<events::Event> evs = feedHistorian(historian, game, at);
    host->Step();
    host->OverrideFrame();
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(targetPlugin->LastTick());
    // The published list is described where it lies, under the plugin's lock, straight into
    // the output buffer: no copy of the ops, no text of a line of its own.
    std::size_t drawn = 0;
    targetPlugin->withPublished([&](const std::vector<draw::DrawOp>& ops) {
      drawn = ops.size();
      out.Write([&](std::string& text) {
        base::Appendf(text, "tick %d (%.2fms, %d draw call(s))\n", i,
                      static_cast<double>(micros.count()) / 1000, drawn);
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
  events::EventsSnapshot snap = historian.Snapshot();
  out.Out(Sprintf("events: kills %d, casts %d, damage %d\n", snap.Tally.Kills, snap.Tally.Casts,
                  snap.Tally.DamageTaken));
  host->Close();
  return exitRun;
}

}  // namespace larkbench
