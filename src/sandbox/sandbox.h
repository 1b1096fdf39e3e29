// The sandboxed interpreter every plugin runs in: one LuaJIT state per plugin, its JIT compiler
// off (count hooks do not fire inside compiled traces, so a deadline could not stop a loop), only
// the base, table, string and math libraries, every way to reach files, compile code at run
// time, inspect the host, suspend execution or create finalizers replaced by a refusal that
// explains what to use instead, and string.rep capped.
//
// Each state counts its own bytes and refuses growth beyond maxStateBytes while plugin code runs;
// a refused allocation is an ordinary "not enough memory" error of the running call. Calls into
// the state run under a deadline: once it passes, the interpreter raises on every instruction
// until the call has unwound, so no pcall inside the plugin can swallow the time-out.
//
// Raising a Lua error from host code. LuaJIT raises its errors with the platform's C++ unwinder,
// so a host function may raise (luaL_error, luaL_argerror, lua_error, or any API call that can
// raise, such as luaL_checknumber or an allocation) while C++ objects with destructors are alive
// in its frames: their destructors run as the error unwinds, nothing leaks. Two rules go with
// that: never raise from inside a catch block (turn the exception into a value, leave the block,
// then raise), and never catch (...) in code that runs under the interpreter, because a Lua error
// is a foreign exception that such a handler would swallow.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <map>
#include <string>

#include "base/clock.h"
#include "base/error.h"

namespace skylark::sandbox {

// The largest string string.rep may build.
inline constexpr long long maxRepBytes = 1048576;
// The most memory one plugin state may hold.
inline constexpr std::size_t maxStateBytes = std::size_t(256) << 20;
// Instructions between two deadline checks.
inline constexpr int deadlineCheckEvery = 1000;

// What a state carries beside the interpreter: its memory account and its deadline. It is the
// allocator's user data, so the allocator and the deadline hook reach it from the state alone.
struct stateCtx {
  std::size_t used = 0;                   // bytes the state holds
  std::size_t limit = maxStateBytes;
  bool enforce = false;                   // refuse growth beyond limit (only inside calls)
  base::Clock* clock = nullptr;
  base::TimePoint deadline{};
  bool armed = false;                     // a deadline is attached
  bool passed = false;                    // the attached deadline has passed
};

// The refusal tables, fixed at program start.
const std::map<std::string, std::string>& strippedBase();
const std::map<std::string, std::string>& absentLibs();
const std::map<std::string, std::string>& legacyPluginKeys();

// A new sandboxed state, or nullptr when a library could not be opened. clock is what deadlines
// are measured with.
lua_State* newLState(base::Clock& clock);
// Closes a state made by newLState and frees its context.
void closeLState(lua_State* L);
stateCtx& ctxOf(lua_State* L);

// Pushes a new table whose every use (read, write, call) raises msg.
void refuseTable(lua_State* L, const std::string& msg);
// Replaces string.rep in the state with the capped wrapper.
void capStringRep(lua_State* L);

// Checks the running call's deadline as the deadline hook does, for C code that works long
// without running a Lua instruction (the hook cannot fire there): returns when no deadline is
// attached or it has not passed; otherwise marks it passed, makes the hook fire on every
// instruction and raises the time-out error.
void checkDeadline(lua_State* L);

// The outcome of one protected call.
struct callResult {
  int status = 0;        // lua_pcall's status; 0 is success
  bool timedOut = false; // it failed while the deadline had passed
  std::string message;   // the error text when status is not 0
};

// Calls the function below nargs arguments on the stack, with no results, in protected mode
// under a deadline budget from now. The stack is left as before the function was pushed. After a
// memory error the state is fully collected.
callResult protectedCall(lua_State* L, int nargs, base::Duration budget);

// The text form of the value at idx: a string unchanged, a number in the interpreter's
// number-to-text form, empty for anything else. Never runs a metamethod.
std::string textForm(lua_State* L, int idx);

// The text of the error value on top of the stack (its string or number form), or a description
// of its type; never runs a metamethod.
std::string errorText(lua_State* L, int idx);

}  // namespace skylark::sandbox
