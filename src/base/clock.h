// The clock the host and its engines read time through. Production code uses RealClock(); tests
// hand in a FakeClock so that limiters, cooldowns and intervals run instantly and deterministically.
#pragma once

#include <atomic>

#include "base/chrono.h"
#include "base/format.h"

namespace skylark::base {

using TimePoint = std::chrono::steady_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time.
  virtual TimePoint Now() const = 0;
  // A cheaper reading for checks that run very often: never ahead of Now(), and normally behind
  // it by at most CoarseLag(). A clock without a cheaper reading answers Now() and no lag.
  virtual TimePoint CoarseNow() const { return Now(); }
  virtual Duration CoarseLag() const { return Duration(0); }
  virtual void Sleep(Duration d) = 0;
};

// The process's monotonic clock; its coarse reading is the kernel's tick-granular copy of the
// same clock, a fifth of the cost. Sleep really sleeps.
Clock& RealClock();

// A clock that moves only when told to: tests run limiters and cooldowns on one, and larkbench
// --virtual-time runs game time on one. Sleep advances it by the slept time.
class FakeClock : public Clock {
 public:
  TimePoint Now() const override { return TimePoint(Duration(now_.load())); }
  void Sleep(Duration d) override { Advance(d); }
  void Advance(Duration d) { now_ += d.count(); }

 private:
  std::atomic<Duration::rep> now_{Duration(std::chrono::hours(1)).count()};
};

}  // namespace skylark::base
