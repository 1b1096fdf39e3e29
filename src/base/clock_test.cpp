#include "base/clock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>

namespace skylark::base {
namespace {

using namespace std::chrono_literals;

std::atomic<int> interruptions{0};
void countInterruption(int) { ++interruptions; }

// A sleep that signals cut short, again and again, still lasts its whole time: the deadline
// timer of the sandbox interrupts the runner's --realtime sleeps this way.
TEST(RealClock, SleepLastsItsWholeTimeThroughSignals) {
  struct sigaction sa {};
  sa.sa_handler = countInterruption;  // no SA_RESTART: every signal cuts the sleep short
  sigemptyset(&sa.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGALRM, &sa, &before), 0);
  timer_t t{};
  sigevent ev{};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGALRM;
  ASSERT_EQ(timer_create(CLOCK_MONOTONIC, &ev, &t), 0);
  itimerspec every{};
  every.it_interval.tv_nsec = 200000;  // 0.2 ms
  every.it_value = every.it_interval;
  ASSERT_EQ(timer_settime(t, 0, &every, nullptr), 0);

  const auto start = std::chrono::steady_clock::now();
  RealClock().Sleep(30ms);
  const auto slept = std::chrono::steady_clock::now() - start;

  timer_delete(t);
  sigaction(SIGALRM, &before, nullptr);
  EXPECT_GE(slept, 30ms);
  EXPECT_GT(interruptions.load(), 0);
}

}  // namespace
}  // namespace skylark::base
