#include "sandbox/watch.h"

#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <ctime>

namespace skylark::sandbox {

namespace {

// Periods in a row with no call running after which the timer stops itself: the runner's work
// between two passes (printing a tick, a --realtime sleep) goes on mostly without signals.
constexpr int idlePeriods = 10;

// What the handler reads and writes: plain data, so that reaching it from the handler never
// runs a constructor.
struct threadWatch {
  std::atomic<watchedCall*> innermost{nullptr};
  std::atomic<bool> running{false};  // the timer is armed
  int idle = 0;                      // periods in a row with no call running
  timer_t timer{};
  bool made = false;
  bool failed = false;
};
thread_local constinit threadWatch self [[gnu::tls_model("initial-exec")]];

// Deletes the thread's timer when the thread ends.
struct timerOwner {
  ~timerOwner() {
    if (self.made) timer_delete(self.timer);
  }
};

void setPeriod(timer_t t, std::chrono::microseconds period) {
  itimerspec every{};
  every.it_interval.tv_nsec = static_cast<long>(period.count() * 1000);
  every.it_value = every.it_interval;
  timer_settime(t, 0, &every, nullptr);
}

void onPeriod(int, siginfo_t*, void*) {
  const int savedErrno = errno;
  watchedCall* c = self.innermost.load(std::memory_order_acquire);
  if (c == nullptr) {
    if (++self.idle > idlePeriods && self.made) {
      self.running.store(false, std::memory_order_relaxed);
      setPeriod(self.timer, std::chrono::microseconds(0));
    }
  } else {
    self.idle = 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t ns = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    // A call past its deadline has its hook set again every period until it has unwound:
    // the profiler's hook (profile.h) puts back the hook mask it found when it is done, which
    // may undo a setting made meanwhile.
    for (; c != nullptr; c = c->outer) {
      if (ns >= c->deadlineNs) {
        c->passed->store(true, std::memory_order_relaxed);
        lua_sethook(c->L, c->hook, LUA_MASKCOUNT | LUA_MASKCALL, 1);
      }
    }
  }
  errno = savedErrno;
}

bool installHandler() {
  struct sigaction sa {};
  sa.sa_sigaction = onPeriod;
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  // The profiler's signal waits while this handler runs: both set the state's hook mask.
  sigaddset(&sa.sa_mask, SIGPROF);
  return sigaction(watchSignal(), &sa, nullptr) == 0;
}

bool makeTimer() {
  static const bool handled = installHandler();
  if (!handled) return false;
  sigevent ev{};
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = watchSignal();
  ev._sigev_un._tid = gettid();
  if (timer_create(CLOCK_MONOTONIC, &ev, &self.timer) != 0) return false;
  thread_local timerOwner owner;
  (void)owner;
  return true;
}

}  // namespace

int watchSignal() { return SIGRTMIN + 3; }

bool watch(watchedCall& c) {
  if (!self.made) {
    if (self.failed) return false;
    self.made = makeTimer();
    self.failed = !self.made;
    if (!self.made) return false;
  }
  c.outer = self.innermost.load(std::memory_order_relaxed);
  self.innermost.store(&c, std::memory_order_release);
  // After the call is in place: a handler that stops the timer from here on has seen it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!self.running.load(std::memory_order_relaxed)) {
    self.idle = 0;
    self.running.store(true, std::memory_order_relaxed);
    setPeriod(self.timer, watchPeriod);
  }
  return true;
}

void unwatch(watchedCall& c) { self.innermost.store(c.outer, std::memory_order_release); }

}  // namespace skylark::sandbox
