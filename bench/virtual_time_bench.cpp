// A whole larkbench run of 10,000 ticks under --virtual-time, with a plugin that asks for an
// override session on every tick: the 3 s cooldown between sessions costs no sleeping, so the run
// takes the time of its passes alone (with --realtime it would take 10,000 x 50 ms, over eight
// minutes).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "runner/output.h"
#include "runner/run.h"

namespace {

// Standard output pointed at /dev/null while one lives.
class silenced {
 public:
  silenced() {
    std::fflush(stdout);
    saved = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
  }
  ~silenced() {
    ::dup2(saved, 1);
    ::close(saved);
  }

 private:
  int saved;
};

void BM_VirtualTimeRun(benchmark::State& state) {
  char tmpl[] = "/tmp/larkbench-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/x.lua") << R"(plugin = {name = "Dodge", override = {keys = {"w"}}}
function on_tick()
  override.begin({ms = 100, hold = {"w"}, reason = "dodge"})
  draw.text(10, 20, "t=" .. now())
end)";
  const std::vector<std::string> args = {"--virtual-time", "--allow-override", "--allow-keys",
                                         "--ticks", std::to_string(state.range(0)),
                                         dir + "/x.lua"};
  for (auto _ : state) {
    silenced quiet;
    larkbench::Output out;
    if (larkbench::Run(args, out) != larkbench::exitRun) state.SkipWithError("the run failed");
    out.Flush();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_VirtualTimeRun)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
