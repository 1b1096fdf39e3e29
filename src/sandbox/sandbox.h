// The sandboxed interpreter every plugin runs in: one LuaJIT state per plugin, its JIT compiler
// off (count hooks do not fire inside compiled traces, so a deadline could not stop a loop), only
// the base, table, string and math libraries, every way to reach files, compile code at run
// time, inspect the host, suspend execution or create finalizers replaced by a refusal that
// explains what to use instead, and string.rep capped.
//
// The boundary a plugin cannot cross while its code runs:
//   - Memory: each state counts its own bytes and refuses growth beyond maxStateBytes; a refused
//     allocation is an ordinary "not enough memory" error of the running call. Compiling a chunk
//     counts too.
//   - Time: a call runs under a deadline. On the process's real clock a timer watches it
//     (watch.h), so no hook counts instructions: once it has passed, the timer's signal marks it
//     passed and sets the hook to fire at the next instruction. A deadline on any other clock (a
//     test's) is polled instead: a count hook reads the clock every deadlineCheckEvery
//     instructions, and so does every allocation of bigAllocBytes or more. Either way the call
//     of every function, Lua or C, checks it on entry (so a loop of long library calls ends
//     after the one that ran past it), as do the sandbox's own long library functions as they
//     go. Once it has passed, the interpreter raises on every instruction until the call has
//     unwound, so no pcall inside the plugin swallows the time-out.
//   - Depth: at most maxCallDepth Lua function frames are on the call stack, counting every
//     function C code calls back (metamethods, comparators, gsub replacements, handlers); C
//     functions add none, and a tail call reuses its frame (a Lua function that tail-calls a C
//     function keeps its place, so a recursion through C cannot hide). One frame more is a catchable
//     "stack overflow" error, so a plugin can neither exhaust the C stack nor leave thousands of
//     frames to unwind.
//   - Long library calls: the pattern functions and table.sort and table.concat are the
//     sandbox's own, and check the deadline as they go.
//
// Raising a Lua error from host code. LuaJIT raises its errors with the platform's C++ unwinder,
// so a host function may raise (luaL_error, luaL_argerror, lua_error, or any API call that can
// raise, such as luaL_checknumber or an allocation) while C++ objects with destructors are alive
// in its frames: their destructors run as the error unwinds, nothing leaks. Two rules go with
// that: never raise from inside a catch block (turn the exception into a value, leave the block,
// then raise), and in code that runs under the interpreter catch std::exception only, never every
// exception with an ellipsis handler: a Lua error is a foreign exception that it would swallow.
#pragma once

#include <lua.hpp>

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "sandbox/frames.h"
#include "sandbox/pool.h"

namespace skylark::sandbox {

class sampler;

// The largest string string.rep may build.
inline constexpr long long maxRepBytes = 1048576;
// The most memory one plugin state may hold.
inline constexpr std::size_t maxStateBytes = std::size_t(64) << 20;
// Instructions between two deadline checks of the count hook.
inline constexpr int deadlineCheckEvery = 100;
// Allocations at least this large check the deadline.
inline constexpr std::size_t bigAllocBytes = std::size_t(64) << 10;
// The most Lua function frames on a plugin's call stack.
inline constexpr int maxCallDepth = 256;
// The longest error text the host copies out of a state; longer texts are cut and marked.
inline constexpr std::size_t maxErrorBytes = 4096;
// What a cut text ends with.
inline constexpr const char* cutMarker = "…";

// What a state carries beside the interpreter: its memory account, its deadline and its call
// depth. It is the allocator's user data, so the allocator and the hook reach it from the state.
struct stateCtx {
  lua_State* L = nullptr;        // the state's main thread
  std::size_t largeBytes = 0;    // bytes of the blocks too large for the pool
  blockPool pool;                // the state's small blocks
  std::size_t limit = maxStateBytes;
  bool enforce = false;          // refuse growth beyond limit (inside calls and compiling)
  base::Clock* clock = nullptr;  // deadlines are measured on it
  base::TimePoint deadline{};
  base::Duration coarseLag{0};   // clock's CoarseLag, read once
  unsigned checks = 0;           // deadline checks made, for the precise read every 64th
  bool armed = false;            // a deadline is attached
  bool polled = false;           // the hook reads the clock for it, where no timer watches it
  std::atomic<bool> passed{false};  // the attached deadline has passed (the timer sets it too)
  frameStack frames;             // the running call's frames, for its exact depth
  void* stack = nullptr;         // the interpreter's value stack, as the allocator last moved it
  bool findingStack = false;     // the next block moved is the value stack
  bool deep = true;              // the stack is large enough to hold more than maxCallDepth frames
  int globalCallRef = LUA_NOREF; // the registry's copy of callGlobal's trampoline
  char lastGlobal[32] = {};      // the global callGlobal looked up last (when shorter), and the
  int lastGlobalRef = LUA_NOREF; // registry's copy of its name as an interpreter string
  sampler* sampled = nullptr;    // the profile the state's calls are sampled into (profile.h)

  // The bytes the state holds: its pool's chunks and its large blocks.
  std::size_t used() const { return pool.held() + largeBytes; }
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
// Pushes a new function whose every call raises msg, as each refused base function does.
void pushRefusal(lua_State* L, const std::string& msg);
// Replaces string.rep in the state with the capped wrapper.
void capStringRep(lua_State* L);
// Sets each function of fns into the global table lib (raw sets, so methods of strings use them
// too); nothing when lib is not a table.
void setLibFunctions(lua_State* L, const char* lib, std::initializer_list<luaL_Reg> fns);

// For C code that works long, or is called by C code, where the hook cannot fire: returns when
// no deadline is attached or it has not passed; otherwise marks it passed, makes the hook fire on
// every instruction and raises the time-out error.
void checkDeadline(lua_State* L);
// The attached deadline has passed (as last seen by a check; no clock read).
bool deadlinePassed(lua_State* L);

// The guard of every C function installed into a plugin state (the hook has checked the
// deadline at its call): runs fn; a C++ exception from fn becomes the Lua error "internal error in a plugin API
// call: ...", raised after the handler has closed. Lua's own errors pass through untouched.
int guardedCall(lua_State* L, int (*fn)(lua_State* L, void* ud), void* ud);
// The guard as a lua_CFunction around a plain one.
template <lua_CFunction F>
int guarded(lua_State* L) {
  return guardedCall(L, [](lua_State* S, void*) { return F(S); }, nullptr);
}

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
// Calls the global function `name` (read raw: no metatable of the globals runs) with args, as
// protectedCall does; the look-up and the pushes run inside the protection too. found tells
// whether the global was a function; a missing function is success.
callResult callGlobal(lua_State* L, const char* name, const double* args, int nargs,
                      base::Duration budget, bool& found);
// The same with the budget counted from start, a reading of the state's clock the caller has
// just taken: a caller that reads the clock anyway saves one read.
callResult callGlobal(lua_State* L, const char* name, const double* args, int nargs,
                      base::TimePoint start, base::Duration budget, bool& found);
// Runs host-side work on the state (installing functions, reading tables) in protected mode,
// under the memory limit and without a deadline; an interpreter error or a C++ exception from
// work comes back as its text.
base::MaybeError hostCall(lua_State* L, const std::function<void(lua_State*)>& work);
// Compiles text as a chunk named chunkName (text only, never bytecode) under the memory limit,
// leaving the function on the stack; on failure nothing is left and the error is returned.
base::MaybeError compile(lua_State* L, const std::string& text, const std::string& chunkName);

// Where an error that escaped every protected call ends up: the handler gets the error text and
// must not return (it flushes what was printed, names the fault and exits). Process-wide; set
// once by the embedder before any state is made.
void setPanicHandler(void (*handler)(const std::string& message));

// The text form of the value at idx: a string unchanged, a number in the interpreter's
// number-to-text form, empty for anything else. Never runs a metamethod. At most limit bytes are
// copied (a plain cut; see cutText for a marked one).
std::string textForm(lua_State* L, int idx, std::size_t limit = std::string::npos);

// The text of the error value at idx (its string or number form, cut with cutMarker past
// maxErrorBytes), or a description of its type; never runs a metamethod.
std::string errorText(lua_State* L, int idx);

// s cut to at most limit bytes, ending with cutMarker when it was cut. The cut never splits a
// UTF-8 sequence.
std::string cutText(std::string_view s, std::size_t limit);

}  // namespace skylark::sandbox
