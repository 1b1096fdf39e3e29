// A sampling profile of the calls into one plugin state, taken with the interpreter's own
// profiler (luaJIT_profile_start in luajit.h).
//
// The interpreter's profiler binds to one state, but its signal (SIGPROF) is process-wide. So it
// runs only while a call into the sampled state runs: protectedCall and callGlobal start it as
// the call begins and stop it as it returns, and no other state's code is ever sampled. The
// signal comes every interval of real time the call runs (what a hook's budget measures), from
// a timer whose countdown carries from one call to the next, so calls shorter than the interval
// are sampled too, in proportion to their time.
//
// A sample is one folded stack: the frames from the hook the host called (named by its hook,
// "on_tick", or "main chunk" for a file's top level) to the innermost, each "NAME (FILE:LINE)"
// with the function's name as the interpreter reports it ("?" when it has none), the file's name
// and the line where the function is defined; a C function on the way is "[NAME]". The
// interpreter sees only that C code is running while a host API function works, so the guard of
// every API function notes which one runs (noteApiCall) while a sampled call runs, and a sample
// taken inside it ends with that call as its leaf, "[draw.line]". No frame holds ";" or a line
// break.
//
// With no sampler attached a call pays one test of a pointer, and an API call one test of a
// flag.
//
// Deadlines keep working while sampling: the profiler's own hook briefly takes the state's hook
// mask over and puts back what it found, so a time-out the deadline timer set meanwhile could
// be lost; the timer sets it again every period until the call has unwound (watch.h).
#pragma once

#include <lua.hpp>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace skylark::sandbox {

// Distinct stacks a profile keeps, and the bytes of their texts; samples of further stacks are
// counted under otherStacks.
inline constexpr std::size_t maxProfileStacks = 20000;
inline constexpr std::size_t maxProfileStackBytes = std::size_t(32) << 20;
inline constexpr const char* otherStacks = "[other stacks]";
// The longest name a frame shows; a longer one is cut and marked.
inline constexpr std::size_t maxFrameNameBytes = 120;
// The frames of one stack that are looked at, from the innermost; a stack with more begins
// with deeperFrames in place of the ones left out.
inline constexpr int maxProfileFrames = 1024;
inline constexpr const char* deeperFrames = "[deeper frames]";
// How a file's top level is named in a stack.
inline constexpr const char* topLevelName = "main chunk";

// What a profile holds.
struct profileData {
  int intervalMs = 1;
  // Samples per distinct folded stack.
  std::map<std::string, std::int64_t> stacks;
  // Every sample kept in stacks (their counts add up to it), and those lost to a failure to
  // record them (memory).
  std::int64_t samples = 0, lost = 0;
  // One sampled call of a hook the state has: the hook's name (topLevelName for a file's top
  // level), its wall time, and the samples it took.
  struct call {
    std::string hook;
    std::chrono::nanoseconds took{0};
    std::int64_t samples = 0;
  };
  std::vector<call> calls;
};

// The profile of one state's calls.
class sampler {
 public:
  // Samples every intervalMs milliseconds (at least 1) while a call runs.
  explicit sampler(int intervalMs);
  ~sampler();
  sampler(const sampler&) = delete;
  sampler& operator=(const sampler&) = delete;

  const profileData& data() const { return d; }

  // A call into the sampled state; runs as long as it. hook is the hook's name (nullptr: the
  // file's top level); outerFrames is how many of the outermost frames are the host's own (the
  // function that calls the hook for it) and are not shown.
  class running {
   public:
    running(sampler* s, lua_State* L, const char* hook, int outerFrames);
    ~running();
    // The state had no such hook: the call is not recorded among the calls.
    void noHook() {
      if (s) s->hookFound = false;
    }
    running(const running&) = delete;
    running& operator=(const running&) = delete;

   private:
    sampler* s;
  };

  // Records samples at the stack of L; for the profiler's callback.
  void take(lua_State* L, int samples, int vmstate);

 private:
  void begin(lua_State* L, const char* hook, int outerFrames);
  void end();
  void add(const std::string& stack, std::int64_t n);
  bool ownTimer();

  profileData d;
  std::size_t stackBytes = 0;
  // The call running now.
  lua_State* L = nullptr;
  std::string hookName;
  int outer = 0;
  std::int64_t callSamples = 0;
  std::chrono::steady_clock::time_point started{};
  std::chrono::nanoseconds left{0};   // the timer's countdown carried to the next call
  timer_t timer{};                    // the timer that raises the profiler's signal
  bool timerMade = false, timerFailed = false;
  int depth = 0;                      // nested calls into the state: only the outermost samples
  bool hookFound = true;              // the running call found its hook
  std::string scratch;
};

// From now on the calls into L are sampled into s (nullptr: no longer); s outlives them.
void sampleCalls(lua_State* L, sampler* s);
sampler* samplerOf(lua_State* L);

// An API call running during a sampled call, noted by the guard.
struct apiCallNote {
  const char* family;  // the API table ("draw"), or nullptr for a global function ("log")
  const char* name;    // the function ("line"); both of static storage
  const apiCallNote* outer = nullptr;
};

namespace detail {
extern bool samplingNow;
}
// A sampled call runs now: the guard then notes its API call.
inline bool sampling() { return detail::samplingNow; }

// Notes an API call for as long as it runs (only while sampling()).
class noteApiCall {
 public:
  noteApiCall(const char* family, const char* name);
  ~noteApiCall();
  noteApiCall(const noteApiCall&) = delete;
  noteApiCall& operator=(const noteApiCall&) = delete;

 private:
  apiCallNote note;
};

}  // namespace skylark::sandbox
