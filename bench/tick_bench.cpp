// The cost of one tick pass for plugins of different drawing loads, and of the pieces every
// host log line and printed op goes through.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/format.h"
#include "draw/colour.h"
#include "plugin/host.h"
#include "runner/describe.h"

namespace {

using skylark::plugin::Host;
using skylark::plugin::Options;

// A host over a temporary folder holding one plugin that draws `ops` ops each tick.
struct drawingHost {
  explicit drawingHost(int ops) {
    char tmpl[] = "/tmp/larkbench-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    std::ofstream(dir + "/p.lua") << "local n = " << ops << R"(
function on_tick()
  for i = 1, n do
    draw.text(i, i, "label number " .. (i % 10), "green")
  end
  hud.print("%d ops", n)
end)";
    Options o;
    o.Dir = dir;
    host = Host::New(o);
    host->Load();
    for (auto& p : host->Plugins()) host->SetEnabled(*p, true);
  }
  ~drawingHost() {
    host->Close();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::unique_ptr<Host> host;
};

void BM_Step(benchmark::State& state) {
  drawingHost h(static_cast<int>(state.range(0)));
  for (auto _ : state) h.host->Step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Step)->Arg(0)->Arg(10)->Arg(200)->Arg(2000);

void BM_Format(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(skylark::base::Sprintf(
        "plugins:   %-20s %-28s keys=%v enabled=%v", "hello.lua", "Hello",
        std::vector<std::string>{"1", "2", "3"}, true));
  }
}
BENCHMARK(BM_Format);

// The pieces a printed op goes through, each through an interface every version has, so the
// same benchmark measures a change before and after.
void BM_FixedWhole(benchmark::State& state) {
  double v = 1280;
  for (auto _ : state) benchmark::DoNotOptimize(skylark::base::Sprintf("%.0f", v));
}
BENCHMARK(BM_FixedWhole);

void BM_FixedFraction(benchmark::State& state) {
  double v = 1.5;
  for (auto _ : state) benchmark::DoNotOptimize(skylark::base::Sprintf("%.1f", v));
}
BENCHMARK(BM_FixedFraction);

void BM_Hex8(benchmark::State& state) {
  std::uint32_t c = 0x34C759FF;
  for (auto _ : state) benchmark::DoNotOptimize(skylark::base::Sprintf("%08X", c));
}
BENCHMARK(BM_Hex8);

void BM_ParseColour(benchmark::State& state) {
  const char* texts[] = {"green", "#4C90D9", "FF950080", " Red "};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(skylark::draw::ParseColour(texts[i++ % 4]));
}
BENCHMARK(BM_ParseColour);

void BM_DescribeLine(benchmark::State& state) {
  skylark::draw::DrawOp op;
  op.Kind = skylark::draw::Kind::Line;
  op.X2 = 100;
  op.Y2 = 50;
  op.Colour = 0xFF3B30FF;
  op.Thick = 2;
  for (auto _ : state) benchmark::DoNotOptimize(larkbench::describe(op));
}
BENCHMARK(BM_DescribeLine);

void BM_Describe(benchmark::State& state) {
  skylark::draw::DrawOp op;
  op.Kind = skylark::draw::Kind::Text;
  op.Text = "a label with \"quotes\"";
  op.Size = 18;
  for (auto _ : state) benchmark::DoNotOptimize(larkbench::describe(op));
}
BENCHMARK(BM_Describe);

}  // namespace


