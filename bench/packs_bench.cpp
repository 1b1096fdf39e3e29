// The cost of clustering monsters into packs at a plugin's usual radius, for a crowded screen
// and for ten times as many monsters over ten times the area (the same density), which should
// cost about ten times as much.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "game/packs.h"

namespace {

using skylark::game::Entity;

// n hostile monsters spread uniformly, one per 300 x 300 world units on average, around a
// player at the origin.
std::vector<Entity> crowd(std::size_t n) {
  std::mt19937_64 rng(42);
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
  const std::vector<Entity> rows = crowd(static_cast<std::size_t>(state.range(0)));
  std::size_t packs = 0;
  for (auto _ : state) {
    auto out = skylark::game::Packs(rows, 300);
    packs = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["packs"] = static_cast<double>(packs);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Packs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
