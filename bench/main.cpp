// The benchmark binary: Google Benchmark's own command line, and `--ratios [ROUNDS]`, which
// prints the table of the host's costs beside the bare interpreter's (ratios.h) instead.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "ratios.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--ratios") == 0) {
    int rounds = argc >= 3 ? std::atoi(argv[2]) : 15;
    if (rounds < 10) rounds = 10;  // the median of fewer rounds is too easily swayed
    return larkbench::bench::printRatios(rounds);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
