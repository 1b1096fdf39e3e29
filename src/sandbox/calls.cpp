// Running plugin code under the sandbox's limits: the one hook (the deadline on the count and
// call events, the call depth on call events), the counting allocator that holds a state to its
// memory limit, and the protected calls that attach both for the life of one call (and, for a
// sampled state, the profiler: profile.h).
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "base/format.h"
#include "sandbox/calls.h"
#include "sandbox/pool.h"
#include "sandbox/profile.h"
#include "sandbox/sandbox.h"
#include "sandbox/watch.h"

namespace skylark::sandbox {

namespace {

// The deadline check of the hook where the deadline is polled, which runs very often: the
// coarse clock settles it while the deadline lies further ahead than the coarse clock may lag,
// and every 64th check reads the precise clock whatever the coarse one says, should its ticks
// stall.
bool pastDeadline(stateCtx& ctx) {
  if ((++ctx.checks & 63) != 0 && ctx.clock->CoarseNow() + ctx.coarseLag < ctx.deadline) {
    return false;
  }
  return ctx.clock->Now() >= ctx.deadline;
}

// The one hook of a running call, set only while it has work: the call depth on call events
// (frames.h), asked for while the deadline is polled or the value stack is deep; the deadline on
// every event, read from the clock when it is polled (count events every deadlineCheckEvery
// instructions, and every call, so a loop of slow library calls stops after the one that ran
// past it) and otherwise from the flag the timer sets, which also sets the hook to fire on every
// instruction once the deadline has passed.
void hook(lua_State* L, lua_Debug* ar) {
  stateCtx& ctx = ctxOf(L);
  if (!ctx.armed) return;
  if (ar->event == LUA_HOOKCALL && (ctx.deep || ctx.polled)) {
    if (ctx.frames.enter(ar->i_ci) > maxCallDepth &&
        ctx.frames.depth(L, maxCallDepth) > maxCallDepth) {
      luaL_error(L, "stack overflow");
    }
  }
  if (!ctx.passed) {
    if (!ctx.polled || !pastDeadline(ctx)) return;
    ctx.passed = true;
    lua_sethook(L, hook, LUA_MASKCOUNT | LUA_MASKCALL, 1);
  }
  luaL_error(L, "the time limit of this call ran out");
}

void arm(lua_State* L, int every) {
  lua_sethook(L, hook, LUA_MASKCOUNT | LUA_MASKCALL, every);
}

// A value stack of at most this many slots cannot hold more than maxCallDepth frames: every
// frame takes at least one slot.
constexpr std::size_t slotBytes = 8;
bool holdsDeepFrames(std::size_t stackBytes) { return stackBytes / slotBytes > maxCallDepth; }

// The value stack has moved to a block of stackBytes. While the timer watches the deadline, the
// call events that keep the depth are asked for only while the stack could hold more frames
// than the limit; they start with the frames looked up afresh.
void stackMoved(stateCtx& ctx, void* stack, std::size_t stackBytes) {
  ctx.findingStack = false;
  ctx.stack = stack;
  const bool deep = holdsDeepFrames(stackBytes);
  if (deep == ctx.deep) return;
  ctx.deep = deep;
  if (!ctx.armed || ctx.polled) return;
  if (deep) ctx.frames.forget();
  lua_sethook(ctx.L, deep ? hook : nullptr, deep ? LUA_MASKCALL : 0, 0);
  // The timer may have passed the deadline meanwhile, and its hook been set over.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (ctx.passed) arm(ctx.L, 1);
}

}  // namespace

namespace {

// Under AddressSanitizer every block comes from malloc, so that the sanitizer sees each one.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool pooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool pooling = false;
#else
constexpr bool pooling = true;
#endif
#else
constexpr bool pooling = true;
#endif

// Whether a block of n bytes lives in the pool: a matter of its size alone, since the
// interpreter names a block by its size when it frees or moves it.
bool inPool(std::size_t n) { return pooling && blockPool::pooled(n); }

// Moves a block of old bytes (none when ptr is null) to one of nsize bytes.
void* reblock(stateCtx& ctx, void* ptr, std::size_t old, std::size_t nsize) {
  const bool from = ptr != nullptr && inPool(old), to = inPool(nsize);
  if (!to) {
    void* q = std::realloc(from ? nullptr : ptr, nsize);
    if (q == nullptr) return nullptr;
    ctx.largeBytes += nsize;
    if (from) {
      std::memcpy(q, ptr, old);
      ctx.pool.give(ptr);
    } else if (ptr != nullptr) {
      ctx.largeBytes -= old;
    }
    return q;
  }
  void* q = ctx.pool.take(nsize);
  if (q == nullptr) return nullptr;
  if (ptr != nullptr) {
    std::memcpy(q, ptr, old < nsize ? old : nsize);
    if (from) {
      ctx.pool.give(ptr);
    } else {
      std::free(ptr);
      ctx.largeBytes -= old;
    }
  }
  return q;
}

// What growing a block of old bytes to nsize adds to the state's bytes: a chunk when the pool
// has no room in the new class; a large block, less the old one when realloc replaces it.
std::size_t growth(const stateCtx& ctx, std::size_t old, std::size_t nsize) {
  if (inPool(nsize)) return ctx.pool.hasRoom(nsize) ? 0 : blockPool::chunkBytes;
  return nsize - (inPool(old) ? 0 : old);
}

}  // namespace

// The allocator of every plugin state: counts the bytes the state holds (small blocks in chunks
// of its own pool, pool.h) and, while plugin code runs, refuses growth beyond the state's
// limit. Shrinking always succeeds. A large allocation while a deadline is polled also looks
// at the clock: the few instructions that build large strings are slow, and past the deadline
// the hook is set to fire at the very next instruction.
void* countingAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* ctx = static_cast<stateCtx*>(ud);
  const size_t old = ptr ? osize : 0;
  if (nsize == 0) {
    if (ptr == nullptr) return nullptr;
    if (ptr == ctx->stack) ctx->stack = nullptr;
    if (inPool(old)) {
      ctx->pool.give(ptr);
    } else {
      std::free(ptr);
      ctx->largeBytes -= old;
    }
    return nullptr;
  }
  // A block that stays in its size class stays where it is.
  if (ptr != nullptr && inPool(old) && inPool(nsize) && blockPool::sameClass(old, nsize)) {
    return ptr;
  }
  if (nsize > old && ctx->enforce && ctx->used() + growth(*ctx, old, nsize) > ctx->limit) {
    return nullptr;
  }
  void* q = reblock(*ctx, ptr, old, nsize);
  if (!q) return nullptr;
  if (ptr != nullptr && (ptr == ctx->stack || ctx->findingStack)) stackMoved(*ctx, q, nsize);
  if (nsize >= bigAllocBytes && ctx->armed && ctx->polled && !ctx->passed &&
      ctx->clock->Now() >= ctx->deadline) {
    ctx->passed = true;
    arm(ctx->L, 1);
  }
  return q;
}

namespace {

// Runs a hostCall's work inside lua_cpcall.
struct hostWork {
  const std::function<void(lua_State*)>* work;
  std::string fault;
};

int hostTrampoline(lua_State* L) {
  auto* w = static_cast<hostWork*>(lua_touserdata(L, 1));
  lua_pop(L, 1);
  try {
    (*w->work)(L);
  } catch (const std::exception& e) {
    w->fault = e.what();
  }
  if (!w->fault.empty()) return luaL_error(L, "%s", w->fault.c_str());
  return 0;
}

// A callGlobal's look-up and call, inside lua_cpcall.
struct globalCall {
  const char* name;
  const double* args;
  int nargs;
  bool found = false;
};

}  // namespace

int globalTrampoline(lua_State* L) {
  auto* g = static_cast<globalCall*>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  // The name as an interpreter string, kept in the registry from the last call: the tick pass
  // looks up the same name every tick, and making the string means hashing and interning it.
  stateCtx& ctx = ctxOf(L);
  if (ctx.lastGlobalRef != LUA_NOREF && std::strcmp(ctx.lastGlobal, g->name) == 0) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ctx.lastGlobalRef);
  } else {
    lua_pushstring(L, g->name);
    if (std::strlen(g->name) < sizeof ctx.lastGlobal) {
      luaL_unref(L, LUA_REGISTRYINDEX, ctx.lastGlobalRef);
      ctx.lastGlobalRef = LUA_NOREF;
      lua_pushvalue(L, -1);
      ctx.lastGlobalRef = luaL_ref(L, LUA_REGISTRYINDEX);
      std::strcpy(ctx.lastGlobal, g->name);
    }
  }
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_isfunction(L, -1)) return 0;
  g->found = true;
  for (int i = 0; i < g->nargs; ++i) lua_pushnumber(L, g->args[i]);
  lua_call(L, g->nargs, 0);
  return 0;
}

namespace {

// Attaches a deadline (a budget from now, or a time point) and the memory limit for the life of one call, and
// detaches both on every way out, a host fault included.
class attached {
 public:
  attached(lua_State* L, base::Duration budget) : attached(L, ctxOf(L).clock->Now() + budget) {}
  attached(lua_State* L, base::TimePoint deadline) : L(L), ctx(ctxOf(L)) {
    ctx.deadline = deadline;
    ctx.passed = false;
    ctx.armed = true;
    ctx.enforce = true;
    ctx.frames.clear();
    // The timer watches deadlines on the process's real clock, whose readings are the
    // monotonic clock's; a deadline on any other clock is polled.
    ctx.polled = true;
    if (ctx.clock == &base::RealClock()) {
      if (ctx.deep) lua_sethook(L, hook, LUA_MASKCALL, 0);
      call.L = L;
      call.deadlineNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            deadline.time_since_epoch()).count();
      call.passed = &ctx.passed;
      call.hook = hook;
      ctx.polled = !watch(call);
    }
    if (ctx.polled) arm(L, deadlineCheckEvery);
  }
  ~attached() {
    if (!ctx.polled) unwatch(call);
    lua_sethook(L, nullptr, 0, 0);
    ctx.armed = false;
    ctx.enforce = false;
  }
  attached(const attached&) = delete;
  attached& operator=(const attached&) = delete;

 private:
  lua_State* L;
  stateCtx& ctx;
  watchedCall call;
};

// Fills r from a failed call's status and the error value on top of the stack, and pops it.
void failed(lua_State* L, int status, callResult& r) {
  stateCtx& ctx = ctxOf(L);
  r.status = status;
  r.timedOut = ctx.passed || ctx.clock->Now() >= ctx.deadline;
  r.message = errorText(L, -1);
  lua_pop(L, 1);
}

}  // namespace

stateCtx& ctxOf(lua_State* L) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  return *static_cast<stateCtx*>(ud);
}

void checkDeadline(lua_State* L) {
  stateCtx& ctx = ctxOf(L);
  if (!ctx.armed) return;
  if (!ctx.passed) {
    if (!ctx.polled || !pastDeadline(ctx)) return;
    ctx.passed = true;
    arm(L, 1);
  }
  luaL_error(L, "the time limit of this call ran out");
}

bool deadlinePassed(lua_State* L) {
  const stateCtx& ctx = ctxOf(L);
  return ctx.armed && ctx.passed;
}

int guardedCall(lua_State* L, int (*fn)(lua_State* L, void* ud), void* ud) {
  std::string fault;
  try {
    return fn(L, ud);
  } catch (const std::exception& e) {
    fault = e.what();
  }
  return luaL_error(L,
                    "internal error in a plugin API call: %s — this is a skylark bug, not this "
                    "plugin's; please report it with the log",
                    fault.c_str());
}

callResult protectedCall(lua_State* L, int nargs, base::Duration budget) {
  int fnIdx = lua_gettop(L) - nargs;
  callResult r;
  int status;
  {
    attached a(L, budget);
    sampler::running sampled(ctxOf(L).sampled, L, nullptr, 0);
    status = lua_pcall(L, nargs, 0, 0);
  }
  if (status != 0) failed(L, status, r);
  lua_settop(L, fnIdx - 1);
  if (status == LUA_ERRMEM) lua_gc(L, LUA_GCCOLLECT, 0);
  return r;
}

callResult callGlobal(lua_State* L, const char* name, const double* args, int nargs,
                      base::Duration budget, bool& found) {
  return callGlobal(L, name, args, nargs, ctxOf(L).clock->Now(), budget, found);
}

callResult callGlobal(lua_State* L, const char* name, const double* args, int nargs,
                      base::TimePoint start, base::Duration budget, bool& found) {
  int top = lua_gettop(L);
  globalCall g{name, args, nargs};
  callResult r;
  int status;
  {
    attached a(L, start + budget);
    // The trampoline, the one frame below the hook, is the host's own: a sample does not show it.
    sampler::running sampled(ctxOf(L).sampled, L, name, 1);
    // The trampoline made once at start-up, called with lua_pcall: lua_cpcall would allocate a
    // new closure for every call. Two pushes onto the stack's free minimum allocate nothing.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ctxOf(L).globalCallRef);
    lua_pushlightuserdata(L, &g);
    status = lua_pcall(L, 1, 0, 0);
    if (!g.found) sampled.noHook();
  }
  found = g.found;
  if (status != 0) failed(L, status, r);
  lua_settop(L, top);
  if (status == LUA_ERRMEM) lua_gc(L, LUA_GCCOLLECT, 0);
  return r;
}

base::MaybeError hostCall(lua_State* L, const std::function<void(lua_State*)>& work) {
  stateCtx& ctx = ctxOf(L);
  int top = lua_gettop(L);
  hostWork w{&work, {}};
  ctx.enforce = true;
  int status = lua_cpcall(L, hostTrampoline, &w);
  ctx.enforce = false;
  base::MaybeError err;
  if (status != 0) err = base::Error(errorText(L, -1));
  lua_settop(L, top);
  return err;
}

base::MaybeError compile(lua_State* L, const std::string& text, const std::string& chunkName) {
  stateCtx& ctx = ctxOf(L);
  ctx.enforce = true;
  int status = luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t");
  ctx.enforce = false;
  if (status == 0) return std::nullopt;
  base::Error e(errorText(L, -1));
  lua_pop(L, 1);
  if (status == LUA_ERRMEM) lua_gc(L, LUA_GCCOLLECT, 0);
  return e;
}

}  // namespace skylark::sandbox
