// How plugin code is timed: the deadline clock as one tick pass reads it, and the record that
// says how one hook call is measured.
//
// A pass reads the deadline clock once at its start and once as each hook returns, and keeps the
// last reading: a hook's budget counts from it, so every deadline handed to the interpreter is
// that reading plus a budget, taken here and nowhere else. When game time runs on the same clock
// (unless it is virtual, it does), the last reading also serves as game time and saves a read.
#pragma once

#include "base/clock.h"

namespace skylark::plugin {

class passClock {
 public:
  // Reads deadlines once: the start. game is the clock of game time, possibly the same clock.
  passClock(base::Clock& deadlines, base::Clock& game)
      : deadlines(deadlines), game(game), start_(deadlines.Now()), last_(start_) {}

  // The first reading and the latest one.
  base::TimePoint start() const { return start_; }
  base::TimePoint last() const { return last_; }
  // Reads the deadline clock anew and keeps the reading.
  base::TimePoint read() { return last_ = deadlines.Now(); }
  // Time on the deadline clock between the first reading and the latest.
  base::Duration elapsed() const { return last_ - start_; }
  // Game time now: the latest reading when game time runs on the deadline clock, otherwise a
  // reading of the game clock.
  base::TimePoint gameNow() const { return &game == &deadlines ? last_ : game.Now(); }

 private:
  base::Clock& deadlines;
  base::Clock& game;
  base::TimePoint start_;
  base::TimePoint last_;
};

// How a time-out names the budget it ran past.
enum class budgetShown {
  fixed,     // a budget set beforehand (Options.Budget): rounded to whole milliseconds
  measured,  // what a measurement left (the rest of a pass): as the host shows measured time
};

// How one hook call is measured beyond its budget; the defaults serve a call outside a pass.
struct hookCall {
  // The pass the call belongs to: the budget counts from the clock's latest reading, and the
  // call moves the clock on as the hook returns. None: the call reads the deadline clock itself.
  passClock* clock = nullptr;
  budgetShown shown = budgetShown::fixed;
};

}  // namespace skylark::plugin
