// The cost of clustering monsters into packs at a plugin's usual radius, for a crowded screen
// and for ten times as many monsters over ten times the area (the same density), which should
// cost about ten times as much.
//
// Each iteration clusters another of several generated crowds, as the live overlay clusters a
// fresh entity list every pass: clustering one list over and over lets the processor learn
// its branches and keep it in cache, which flatters the small crowd far more than the large one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "game/packs.h"

namespace {

using skylark::game::Entity;

constexpr int crowds = 16;

// n hostile monsters spread uniformly, one per 300 x 300 world units on average, around a
// player at the origin.
std::vector<Entity> crowd(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  const double side = 300 * std::sqrt(static_cast<double>(n));
  std::uniform_real_distribution<double> at(-side / 2, side / 2);
  std::vector<Entity> rows(n);
  for (std::size_t i = 0; i < n; ++i) {
    Entity& e = rows[i];
    e.Addr = 0x10000 + i * 16;
    e.X = static_cast<float>(at(rng));
    e.Y = static_cast<float>(at(rng));
    e.Dist = std::hypot(e.X, e.Y);
    e.IsMonster = e.Alive = e.Hostile = e.LifeOK = true;
    e.Rarity = i % 17 == 0 ? "rare" : i % 5 == 0 ? "magic" : "normal";
    e.HP = e.HPMax = 500;
  }
  return rows;
}

void BM_Packs(benchmark::State& state) {
  std::vector<std::vector<Entity>> lists;
  for (int c = 0; c < crowds; ++c) lists.push_back(crowd(static_cast<std::size_t>(state.range(0)), 42 + c));
  std::size_t packs = 0, next = 0;
  for (auto _ : state) {
    auto out = skylark::game::Packs(lists[next], 300);
    next = (next + 1) % lists.size();
    packs += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["packs"] =
      benchmark::Counter(static_cast<double>(packs), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Packs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
