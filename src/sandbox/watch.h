// Deadlines watched by a timer, so that plugin code runs with no hook counting its instructions.
//
// Each thread that runs a call under a deadline owns one periodic timer on the monotonic clock,
// whose signal goes to that thread alone. Its handler looks at the thread's running calls (a
// stack: a call may run another state's call inside it) and, for each whose deadline has
// passed, marks it passed and sets its state's hook to fire at the very next instruction
// (again every period until the call has ended), which raises the time-out (lua_sethook is
// the one interpreter call a signal handler may make). So a call ends within one period, plus
// the instruction that was running, after its deadline. The timer stops itself after a while
// with no call running, and starts again with the next call.
//
// The handler is installed with SA_RESTART, so the host's reads and writes go on through it;
// a sleep or a poll that the signal cuts short must be resumed by its caller.
#pragma once

#include <lua.hpp>

#include <atomic>
#include <cstdint>

#include "base/chrono.h"

namespace skylark::sandbox {

// How often the timer looks at the running calls' deadlines.
inline constexpr std::chrono::microseconds watchPeriod{1000};
// The signal the timer raises: one of the real-time signals, never SIGPROF, which the
// interpreter's profiler uses.
int watchSignal();

// One call under a deadline while it runs.
struct watchedCall {
  lua_State* L = nullptr;
  std::int64_t deadlineNs = 0;       // on the monotonic clock
  std::atomic<bool>* passed = nullptr;  // set once the deadline has passed
  lua_Hook hook = nullptr;           // what the state's hook becomes once it has
  watchedCall* outer = nullptr;
};

// Starts watching c, the innermost running call of this thread, until unwatch(c). false when
// no timer can be had here (the caller then watches the deadline itself).
bool watch(watchedCall& c);
void unwatch(watchedCall& c);

}  // namespace skylark::sandbox
