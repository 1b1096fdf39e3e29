// One larkbench run: parse the command line, build the scripted game and the host, load the
// target's folder, select and grant, tick, summarise, close. Returns the exit status.
#pragma once

#include "runner/namespaces.h"

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "runner/flags.h"
#include "runner/output.h"

namespace larkbench {

// The exit statuses. A run that could not write its output, or hit an internal fault, ends with
// that status whatever else happened.
inline constexpr int exitRun = 0;            // a complete run (also -h)
inline constexpr int exitLoadFailure = 1;    // the target or a companion did not load
inline constexpr int exitUsage = 2;          // a usage error, a bad --terrain, --with names not loaded
inline constexpr int exitOutputLost = 3;     // standard output could not be written
inline constexpr int exitInternalFault = 4;  // a fault of larkbench itself
inline constexpr int exitStrict = 5;         // --strict: a running plugin did not run cleanly
inline constexpr int exitExpect = 6;         // --expect: the output differs (wins over 5)

// The complaint (with its line end) when the flags cannot make one run together; nothing when
// they can.
std::optional<std::string> FlagsConflict(const Flags& f);

// args are the command-line arguments after the program name.
int Run(const std::vector<std::string>& args, Output& out);
// The same, sleeping (--realtime) and measuring hook deadlines on wall: a test hands in a clock
// that counts the sleeps instead of sleeping.
int Run(const std::vector<std::string>& args, Output& out, base::Clock& wall);

}  // namespace larkbench
