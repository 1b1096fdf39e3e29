#include "base/clock.h"

#include <time.h>


namespace skylark::base {

namespace {
class realClock : public Clock {
 public:
  realClock() {
    // Twice the tick: a tick may come a little late.
    timespec res{};
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &res) == 0) {
      lag = 2 * (std::chrono::seconds(res.tv_sec) + std::chrono::nanoseconds(res.tv_nsec));
    } else {
      coarse = false;
    }
  }
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  // steady_clock is CLOCK_MONOTONIC, so the coarse reading shares its epoch.
  TimePoint CoarseNow() const override {
    timespec t{};
    if (!coarse || clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0) return Now();
    return TimePoint(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
  }
  Duration CoarseLag() const override { return coarse ? lag : Duration(0); }
  // Sleeps until a point on the monotonic clock, so a signal that cuts the sleep short (the
  // sandbox's deadline timer) neither ends it early nor lets the remainder drift.
  void Sleep(Duration d) override {
    if (d <= Duration(0)) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto end = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) +
                     std::chrono::duration_cast<std::chrono::nanoseconds>(d);
    timespec until{};
    until.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(end).count());
    until.tv_nsec = static_cast<long>((end - std::chrono::seconds(until.tv_sec)).count());
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
  }

 private:
  bool coarse = true;
  Duration lag{0};
};
}  // namespace

Clock& RealClock() {
  static realClock c;
  return c;
}

}  // namespace skylark::base
