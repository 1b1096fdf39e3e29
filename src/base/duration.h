// Durations in the compact unit form used by every message: below one second the smallest of
// ns, µs, ms that gives a non-zero whole part, trailing zeros of the fraction dropped (50ms,
// 1.5ms, 250µs); from one second on hours, minutes and seconds with leading zero units left out
// (1.5s, 2m30s, 1h0m0s); zero as 0s. Negative durations carry a leading "-".
#pragma once

#include <string>

#include "base/format.h"

namespace skylark::base {

std::string FormatDuration(Duration d);

// Rounds d to the nearest multiple of unit (halves away from zero).
Duration RoundDuration(Duration d, Duration unit);

}  // namespace skylark::base
