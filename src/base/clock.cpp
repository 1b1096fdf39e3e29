#include "base/clock.h"

#include <time.h>

#include <thread>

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
  void Sleep(Duration d) override { std::this_thread::sleep_for(d); }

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
