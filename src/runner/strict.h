// --strict: whether the target and its companions ran cleanly. A plugin did not when it raised
// an error in on_tick, timed out in any hook, was auto-disabled, or drew past the op limit.
#pragma once

#include "runner/namespaces.h"

#include <string>
#include <vector>

#include "plugin/host.h"

namespace larkbench {

// The closing line of --strict, saying which of the running plugins did not run cleanly and how
// many times, or empty when all did:
//   "\n--strict: x.lua raised 5 error(s), timed out 5 time(s), was auto-disabled; c.lua drew
//   past the 2000-op limit on 1 tick(s)\n" (one line)
std::string StrictLine(const std::vector<plugin::PluginPtr>& running);

}  // namespace larkbench
