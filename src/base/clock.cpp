#include "base/clock.h"

#include <thread>

namespace skylark::base {

namespace {
class realClock : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void Sleep(Duration d) override { std::this_thread::sleep_for(d); }
};
}  // namespace

Clock& RealClock() {
  static realClock c;
  return c;
}

}  // namespace skylark::base
