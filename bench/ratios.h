// The host's costs beside the interpreter's own: each measure pairs what larkbench spends on a
// piece of work with the least the bare interpreter must spend on the same work (its limit),
// and states the goal for their ratio.
//
// Each measure is also an ordinary benchmark of this binary (BM_Limit_* and BM_Host_*). The
// ratio table (`larkbench_bench --ratios`) times them in interleaved rounds: in each round the
// limit and then the project run back to back for the same number of iterations, on the
// thread's CPU clock, and the round's ratio is project / limit. What it prints for a measure is
// the median of the rounds' ratios, with the lowest and highest beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace larkbench::bench {

// A piece of work run n times over.
using work = std::function<void(std::int64_t n)>;

struct measure {
  std::string name;       // what larkbench does
  std::string limitName;  // what the bare interpreter does instead
  double goal;            // the most the ratio may be; 0: none, the row only informs
  int itemsPerIteration;  // the figures are per item: a draw call, a pass
  work limit, project;
};

// The measures, freshly set up (each owns its interpreter states and hosts).
std::vector<measure> measures();

// Times every measure in rounds interleaved rounds and prints the table; returns 0 when every
// goal was met, 1 otherwise.
int printRatios(int rounds);

}  // namespace larkbench::bench
