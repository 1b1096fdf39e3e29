// Fuzzes plugin source through loading: the input is the text of one plugin file, x.lua, in a
// folder of its own. A host over that folder, with a small budget, loads it (the sandboxed state,
// the API, the top level, the manifest, on_load), runs two tick passes and an override frame with
// every permission granted, and closes it (on_unload). The game is the runner's scripted one with
// entities, buffs and the character sheet; input goes to a sink that accepts everything.
//
// Whatever the chunk does, every call into it must end, stopped by its time-out or its error: a
// call that never returns is a hang libFuzzer reports. The worst overrun of a call past its budget
// is measured and printed as "lark-overrun: N ms" each time it grows, for the long runs of
// fuzz/run.sh to report; it is not asserted, because it depends on the machine. The host's
// deadlines and these measurements use the thread's CPU clock, so that time the process spends
// waiting for a core of the shared machine counts for neither.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/format.h"
#include "check.h"
#include "events/historian.h"
#include "plugin/host.h"
#include "runner/fake_state.h"
#include "runner/flags.h"
#include "runner/print_sink.h"

namespace {

namespace base = skylark::base;
namespace plugin = skylark::plugin;

// The CPU time of the calling thread, as a clock.
class cpuClock final : public base::Clock {
 public:
  base::TimePoint Now() const override {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return base::TimePoint(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
  }
  void Sleep(base::Duration) override {}
};

cpuClock cpu;

// The budget of a file's top level, on_load, on_unload and of one tick pass.
constexpr auto budget = std::chrono::milliseconds(5);

// An input sink that accepts every request and holds nothing.
class acceptingSink final : public plugin::InputSink {
 public:
  base::MaybeError Tap(const std::string&) override { return std::nullopt; }
  base::MaybeError Hold(const std::string&, const std::string&) override { return std::nullopt; }
  base::MaybeError HoldButton(const std::string&, const std::string&) override { return std::nullopt; }
  base::MaybeError MoveTo(int, int) override { return std::nullopt; }
  base::MaybeError Click(int, int, const std::string&) override { return std::nullopt; }
  base::MaybeError CounterRelease(const std::string&) override { return std::nullopt; }
  std::pair<std::vector<std::string>, std::vector<std::string>> ReleaseOwner(
      const std::string&) override {
    return {};
  }
  void ReleaseAll() override {}
  base::MaybeError ReleaseKey(const std::string&, const std::string&) override { return std::nullopt; }
  base::MaybeError ReleaseButton(const std::string&, const std::string&) override { return std::nullopt; }
  std::pair<std::vector<std::string>, std::vector<std::string>> HeldBy(const std::string&) override {
    return {};
  }
  plugin::SyntheticLedger* Ledger() override { return nullptr; }
  void Close() override {}
};

struct world {
  std::string dir;
  larkbench::Flags flags;
  std::unique_ptr<larkbench::fakeState> game;
  std::unique_ptr<larkbench::fakeKeys> keys;
  acceptingSink sink;
  skylark::events::Historian historian;
  skylark::game::Terrain grid;
  double worstMs = 0;  // the worst overrun seen so far
  // What loading costs the host beside the top level (a fresh state, the API, the manifest):
  // the quickest of a few loads of an empty file.
  base::Duration setup = base::Duration::max();
};

world& theWorld() {
  static world* w = [] {
    auto* w = new world;
    char tmpl[] = "/tmp/lark-fuzz-plugin-XXXXXX";
    const char* made = mkdtemp(tmpl);
    LARK_CHECK(made != nullptr, "no temporary folder");
    w->dir = made;
    std::atexit([] { std::filesystem::remove_all(theWorld().dir); });
    w->flags.entities = true;
    w->flags.buffs = true;
    w->flags.stats = true;
    w->flags.movement = true;
    w->flags.damage = 10;
    w->game = std::make_unique<larkbench::fakeState>(w->flags);
    w->keys = std::make_unique<larkbench::fakeKeys>(std::vector<std::string>{"w"},
                                                    std::vector<std::string>{"f9"},
                                                    std::vector<std::string>{"left"}, 0, 1280, 800);
    w->grid.Width = 4;
    w->grid.Height = 3;
    w->grid.Data = {0, 1, 2, 3, 4, 5, 6, 0, 1, 1, 1, 0};
    return w;
  }();
  return *w;
}

plugin::Options options(world& w) {
  plugin::Options o;
  o.Dir = w.dir;
  o.State = w.game.get();
  o.Input = &w.sink;
  o.KeyState = w.keys.get();
  o.Screen = [] { return std::pair<int, int>(2560, 1600); };
  o.MapShown = [] { return true; };
  o.Focused = [] { return true; };
  // Every line is formatted, as the runner does, so that the formatter sees what plugins make
  // the host say.
  o.Log = [](const std::string& f, const base::Args& a) { (void)base::Format(f, a); };
  auto project = [](double x, double y) { return plugin::Projected{x * 0.1 + 1280, y * 0.1 + 720, true}; };
  o.Project = project;
  o.TacProject = project;
  o.TacUnproject = project;
  o.Camera = [](double x, double y, double z) {
    return plugin::Projected{x * 0.2 + 1280, y * 0.2 + 800 - 0.1 * z, true};
  };
  o.CameraOK = [] { return true; };
  o.TacShown = [] { return true; };
  o.TacZoom = [] { return std::pair<double, bool>(10, true); };
  o.EntityRadius = 3000;
  o.Terrain = [&w] { return std::pair<const skylark::game::Terrain*, bool>(&w.grid, true); };
  o.Landmarks = [&w](float, float, bool) { return w.game->Landmarks(); };
  o.Routes = [&w] { return w.game->Routes(); };
  o.Events = [&w] { return std::pair(w.historian.Snapshot(), true); };
  o.Tick = budget;
  o.Budget = budget;
  o.DeadlineClock = &cpu;
  return o;
}

double ms(base::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The input being run, kept for overrun to save.
std::string_view current;

// Notes how far a call that ran for `took` went past the budget. A new worst is printed and,
// when LARK_FUZZ_WORST names a file, the input is saved there.
void overrun(world& w, const char* what, base::Duration took) {
  const double over = ms(took) - ms(budget);
  if (over > w.worstMs + 0.05) {
    w.worstMs = over;
    std::fprintf(stderr, "lark-overrun: %.2f ms (%s)\n", over, what);
    if (const char* path = std::getenv("LARK_FUZZ_WORST")) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << current;
    }
  }
}

// The plugin's state once loading has ended: it runs, or it failed and says why.
void checkEnded(const plugin::Plugin& p) {
  const plugin::Status st = p.Status();
  LARK_CHECK(st.State == plugin::StateOK || st.State == plugin::StateDisabled ||
                 st.State == plugin::StateFailed || st.State == plugin::StateAutoDisabled,
             "the plugin ended in state %s", st.State.text().c_str());
  if (st.State == plugin::StateFailed) LARK_CHECK(!st.Err.empty(), "a failure without a reason");
}

void write(const world& w, const std::uint8_t* data, std::size_t size) {
  std::ofstream f(w.dir + "/x.lua", std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  world& w = theWorld();
  write(w, nullptr, 0);
  for (int i = 0; i < 5; ++i) {
    auto host = plugin::Host::New(options(w));
    const auto t0 = cpu.Now();
    host->Load();
    w.setup = std::min(w.setup, cpu.Now() - t0);
    host->Close();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  world& w = theWorld();
  current = std::string_view(reinterpret_cast<const char*>(data), size);
  write(w, data, size);
  auto host = plugin::Host::New(options(w));

  auto t0 = cpu.Now();
  host->Load();
  const base::Duration loading = cpu.Now() - t0;
  const std::vector<plugin::PluginPtr> loaded = host->Plugins();
  LARK_CHECK(loaded.size() == 1, "%zu plugins loaded from one file", loaded.size());
  plugin::Plugin& p = *loaded[0];
  checkEnded(p);
  // The top level and on_load each had the budget; on_load's own time is its last call's, and
  // the top level's what is left once the host's own work is taken off.
  const base::Duration onLoad = p.LastTick();
  overrun(w, "on_load", onLoad);
  overrun(w, "top level", loading - onLoad - w.setup);

  host->SetAllowKeys(true);
  host->SetAllowMouse(true);
  host->SetAllowOverride(true);
  host->SetEnabled(p, true);
  host->SetPluginAllowKeys(p, true);
  host->SetPluginAllowMouse(p, true);
  host->SetPluginAllowOverride(p, true);
  for (int tick = 1; tick <= 2; ++tick) {
    w.game->tick = tick;
    t0 = cpu.Now();
    host->Step();
    overrun(w, "on_tick", cpu.Now() - t0);
    host->OverrideFrame();
    checkEnded(p);
  }
  // Closing also frees the state; on_unload's own time is its call's, when there was one.
  const base::Duration beforeClose = p.LastTick();
  host->Close();
  if (p.LastTick() != beforeClose) overrun(w, "on_unload", p.LastTick());
  return 0;
}
