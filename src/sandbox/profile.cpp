#include "sandbox/profile.h"

#include <luajit.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "base/unicode.h"
#include "sandbox/sandbox.h"
#include "sandbox/watch.h"

namespace skylark::sandbox {

namespace detail {
bool samplingNow = false;
}

namespace {

// The API call running now, as the guards note it, and what the signal handler saw of it when
// the profiler's timer fired: the interpreter takes the sample only at its next instruction,
// after the API call has returned, and passes on only that C code was running then.
std::atomic<const apiCallNote*> currentApi{nullptr};
std::atomic<bool> noteTaken{false};
std::atomic<const char*> takenFamily{nullptr};
std::atomic<const char*> takenName{nullptr};

// The interpreter's own SIGPROF handler, which ours runs after noting the API call.
void (*interpreterHandler)(int) = nullptr;

// Runs as SIGPROF's handler while a sampled call runs. The deadline timer's signal waits while
// it runs, so the two never write the state's hook mask over each other.
void onProfileSignal(int sig) {
  const int savedErrno = errno;
  // Only the first signal since the last sample is the one whose state the interpreter keeps.
  if (!noteTaken.load(std::memory_order_relaxed)) {
    const apiCallNote* n = currentApi.load(std::memory_order_relaxed);
    takenFamily.store(n ? n->family : nullptr, std::memory_order_relaxed);
    takenName.store(n ? n->name : nullptr, std::memory_order_relaxed);
    noteTaken.store(true, std::memory_order_relaxed);
  }
  if (interpreterHandler) interpreterHandler(sig);
  errno = savedErrno;
}

// Puts our handler in front of the interpreter's, which luaJIT_profile_start has just
// installed. An interpreter that samples some other way than with SIGPROF keeps its own; its
// samples then carry no API call.
void chainHandler() {
  struct sigaction theirs {};
  if (sigaction(SIGPROF, nullptr, &theirs) != 0) return;
  if ((theirs.sa_flags & SA_SIGINFO) != 0 || theirs.sa_handler == SIG_DFL ||
      theirs.sa_handler == SIG_IGN || theirs.sa_handler == onProfileSignal) {
    return;
  }
  interpreterHandler = theirs.sa_handler;
  struct sigaction ours = theirs;
  ours.sa_handler = onProfileSignal;
  ours.sa_flags |= SA_RESTART;
  sigaddset(&ours.sa_mask, watchSignal());
  sigaction(SIGPROF, &ours, nullptr);
}

// SIGPROF's action between sampled calls, which the interpreter puts back as it stops: ignored,
// so that a signal of the stopped timer still on its way cannot end the process.
void ignoreStraySignals() {
  static const bool done = [] {
    struct sigaction was {};
    if (sigaction(SIGPROF, nullptr, &was) == 0 && (was.sa_flags & SA_SIGINFO) == 0 &&
        was.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(SIGPROF, &ignore, nullptr);
    }
    return true;
  }();
  (void)done;
}

void onSample(void* data, lua_State* L, int samples, int vmstate) {
  static_cast<sampler*>(data)->take(L, samples, vmstate);
  noteTaken.store(false, std::memory_order_relaxed);
}

// Appends a name, cut to maxFrameNameBytes, with every ";" and control character made "_" so
// that the frame stays one frame of one line, and every byte that is not UTF-8 made U+FFFD.
void appendName(std::string& out, std::string_view name) {
  std::string cut = base::ReplaceNonText(
      name.size() > maxFrameNameBytes ? cutText(name, maxFrameNameBytes) : std::string(name));
  for (char c : cut) {
    const auto u = static_cast<unsigned char>(c);
    out += (c == ';' || u < 0x20 || u == 0x7f) ? '_' : c;
  }
}

// The file a chunk name names, without its folder: "@folder/x.lua" is "x.lua".
std::string_view fileOf(const char* source) {
  std::string_view s = source ? source : "?";
  if (!s.empty() && (s[0] == '@' || s[0] == '=')) s.remove_prefix(1);
  std::size_t slash = s.rfind('/');
  if (slash != std::string_view::npos) s.remove_prefix(slash + 1);
  return s;
}

void appendFrame(std::string& out, const lua_Debug& ar, const char* name) {
  if (name == nullptr || *name == '\0') name = "?";
  if (ar.what != nullptr && ar.what[0] == 'C') {
    out += '[';
    appendName(out, name);
    out += ']';
    return;
  }
  appendName(out, name);
  out += " (";
  appendName(out, fileOf(ar.source));
  out += ':';
  out += std::to_string(ar.linedefined < 0 ? 0 : ar.linedefined);
  out += ')';
}

}  // namespace

sampler::sampler(int intervalMs) { d.intervalMs = intervalMs < 1 ? 1 : intervalMs; }

sampler::~sampler() {
  if (depth > 0 && L) {
    detail::samplingNow = false;
    luaJIT_profile_stop(L);
  }
  if (timerMade) timer_delete(timer);
}

bool sampler::ownTimer() {
  if (timerMade || timerFailed) return timerMade;
  sigevent ev{};
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = SIGPROF;
  ev._sigev_un._tid = gettid();
  timerMade = timer_create(CLOCK_MONOTONIC, &ev, &timer) == 0;
  timerFailed = !timerMade;
  return timerMade;
}

sampler::running::running(sampler* s, lua_State* L, const char* hook, int outerFrames) : s(s) {
  if (s) s->begin(L, hook, outerFrames);
}

sampler::running::~running() {
  if (s) s->end();
}

void sampler::begin(lua_State* S, const char* hook, int outerFrames) {
  if (depth++ > 0) return;
  L = S;
  outer = outerFrames;
  callSamples = 0;
  hookFound = true;
  try {
    hookName = hook ? hook : topLevelName;
  } catch (const std::exception&) {
    hookName.clear();
  }
  ignoreStraySignals();
  currentApi.store(nullptr, std::memory_order_relaxed);
  noteTaken.store(false, std::memory_order_relaxed);
  // The interval alone: the interpreter samples every instruction it runs precisely, and the
  // function- or line-level modes matter only to compiled code, which plugin states never run.
  char mode[16];
  std::snprintf(mode, sizeof mode, "i%d", d.intervalMs);
  luaJIT_profile_start(L, mode, onSample, this);
  chainHandler();
  // The interpreter's timer counts the process's CPU time, which the kernel reads at its
  // scheduler's tick, several milliseconds on many machines: a hook shorter than that would
  // never be sampled. So the signals come from a timer of our own on the monotonic clock, aimed
  // at this thread, which measures what a hook's budget measures. Its countdown carries from
  // one call to the next, so a hook shorter than the interval is sampled in proportion to its
  // time instead of never.
  if (ownTimer()) {
    const itimerval none{};
    setitimer(ITIMER_PROF, &none, nullptr);
    itimerspec t{};
    t.it_interval.tv_sec = d.intervalMs / 1000;
    t.it_interval.tv_nsec = static_cast<long>(d.intervalMs % 1000) * 1000000;
    t.it_value = t.it_interval;
    if (left.count() > 0) {
      t.it_value.tv_sec = static_cast<time_t>(left.count() / 1000000000);
      t.it_value.tv_nsec = static_cast<long>(left.count() % 1000000000);
    }
    timer_settime(timer, 0, &t, nullptr);
  }
  detail::samplingNow = true;
  started = std::chrono::steady_clock::now();
}

void sampler::end() {
  if (--depth > 0) return;
  const auto took = std::chrono::steady_clock::now() - started;
  detail::samplingNow = false;
  if (timerMade) {
    itimerspec t{};
    if (timer_gettime(timer, &t) == 0) {
      left = std::chrono::seconds(t.it_value.tv_sec) + std::chrono::nanoseconds(t.it_value.tv_nsec);
    }
    const itimerspec none{};
    timer_settime(timer, 0, &none, nullptr);
  }
  luaJIT_profile_stop(L);
  L = nullptr;
  if (!hookFound) return;
  try {
    d.calls.push_back({hookName, std::chrono::duration_cast<std::chrono::nanoseconds>(took),
                    callSamples});
  } catch (const std::exception&) {
  }
}

void sampler::take(lua_State* S, int n, int vmstate) {
  if (n <= 0) return;
  try {
    scratch.clear();
    lua_Debug ar;
    int levels = 0;
    while (levels < maxProfileFrames && lua_getstack(S, levels, &ar)) ++levels;
    // A stack deeper than the frames looked at starts with a mark instead of the hook.
    const bool cut = levels == maxProfileFrames && lua_getstack(S, levels, &ar);
    const int shown = cut ? levels : levels - outer;
    if (cut) {
      scratch += deeperFrames;
    } else if (shown <= 0) {
      scratch += '[';
      appendName(scratch, hookName);
      scratch += ']';
    }
    for (int level = shown - 1; level >= 0; --level) {
      if (!lua_getstack(S, level, &ar) || !lua_getinfo(S, "nS", &ar)) continue;
      if (!scratch.empty()) scratch += ';';
      appendFrame(scratch, ar, level == shown - 1 && !cut ? hookName.c_str() : ar.name);
    }
    const char* name = takenName.load(std::memory_order_relaxed);
    if (vmstate == 'C' && noteTaken.load(std::memory_order_relaxed) && name != nullptr) {
      const char* family = takenFamily.load(std::memory_order_relaxed);
      scratch += ";[";
      if (family) {
        appendName(scratch, family);
        scratch += '.';
      }
      appendName(scratch, name);
      scratch += ']';
    }
    add(scratch, n);
  } catch (const std::exception&) {
    d.lost += n;
  }
}

void sampler::add(const std::string& stack, std::int64_t n) {
  auto it = d.stacks.find(stack);
  if (it != d.stacks.end()) {
    it->second += n;
  } else if (d.stacks.size() < maxProfileStacks &&
             stackBytes + stack.size() <= maxProfileStackBytes) {
    d.stacks.emplace(stack, n);
    stackBytes += stack.size();
  } else {
    d.stacks[otherStacks] += n;
  }
  d.samples += n;
  callSamples += n;
}

void sampleCalls(lua_State* L, sampler* s) { ctxOf(L).sampled = s; }

sampler* samplerOf(lua_State* L) { return ctxOf(L).sampled; }

noteApiCall::noteApiCall(const char* family, const char* name)
    : note{family, name, currentApi.load(std::memory_order_relaxed)} {
  currentApi.store(&note, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

noteApiCall::~noteApiCall() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  currentApi.store(note.outer, std::memory_order_relaxed);
}

}  // namespace skylark::sandbox
