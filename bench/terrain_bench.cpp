// The cost of reading a terrain fixture: the large built-in grid read in full, beside zlib
// inflating the same bytes into a small buffer and dropping them, the floor any reader of the
// file stands on. And a small file that inflates to a gigabyte after its cells, with the
// process's peak memory, which stays far below the gigabyte because the tail is counted and
// never kept.
#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "terrainfix/gzip.h"
#include "terrainfix/terrainfix.h"

namespace {

namespace fix = skylark::terrainfix;

void BM_TerrainLoadLarge(benchmark::State& state) {
  std::size_t cells = 0;
  for (auto _ : state) {
    fix::Loaded l = fix::Embedded("large");
    if (l.err) state.SkipWithError(l.err->msg.c_str());
    cells = l.grid ? l.grid->Data.size() : 0;
    benchmark::DoNotOptimize(l.grid);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cells));
}
BENCHMARK(BM_TerrainLoadLarge)->Unit(benchmark::kMillisecond);

void BM_TerrainInflateOnly(benchmark::State& state) {
  const std::string_view file = skylark::embedded::terrainLarge();
  static unsigned char out[64 * 1024];
  std::size_t total = 0;
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data()));
    z.avail_in = static_cast<uInt>(file.size());
    int rc = Z_OK;
    total = 0;
    while (rc == Z_OK) {
      z.next_out = out;
      z.avail_out = sizeof out;
      rc = inflate(&z, Z_NO_FLUSH);
      total += sizeof out - z.avail_out;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(BM_TerrainInflateOnly)->Unit(benchmark::kMillisecond);

// A 2 x 2 fixture followed by a gigabyte of zeros, compressed to a few megabytes.
const std::string& inflatingTail() {
  static const std::string file = [] {
    skylark::game::Terrain t;
    t.Width = t.Height = 2;
    t.Data = {1, 2, 3, 4};
    std::string content;
    fix::Encode("G1", t, content);
    fix::GzipWriter w(1);
    w.Write(content);
    const std::string mib(1 << 20, '\0');
    for (int i = 0; i < 1024; ++i) w.Write(mib);
    return w.Finish();
  }();
  return file;
}

void BM_TerrainInflatingTail(benchmark::State& state) {
  const std::string& file = inflatingTail();
  for (auto _ : state) {
    fix::Loaded l = fix::Read(file);
    if (!l.err || l.err->msg != "G1 has more than 67108864 bytes after the 4 cells it declares") {
      state.SkipWithError("the tail was not refused as expected");
    }
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["file_MiB"] = static_cast<double>(file.size()) / (1 << 20);
  state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024;
}
BENCHMARK(BM_TerrainInflatingTail)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
