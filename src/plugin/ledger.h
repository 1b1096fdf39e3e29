// The record of input the overlay itself produced, kept so that a live keyboard reader can tell
// the overlay's own key presses, clicks and pointer moves from the user's. A sink notes what it
// sends; times come from the clock it is given.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "base/chrono.h"
#include "base/clock.h"

namespace skylark::plugin {

// How long after the overlay produced input the live keyboard reader treats matching input as
// its own, and how near the pointer must stay to a synthetic position to count as synthetic.
inline constexpr std::chrono::milliseconds syntheticWindow{150};
inline constexpr int syntheticPtrRadius = 8;

class SyntheticLedger {
 public:
  explicit SyntheticLedger(base::Clock& clock) : clock(clock) {}

  void NoteKey(const std::string& name);
  void NoteButton(const std::string& name);
  void NotePointer(int x, int y);

  // The key (button) was produced within syntheticWindow of now.
  bool RecentKey(const std::string& name) const;
  bool RecentButton(const std::string& name) const;
  // A pointer at (x, y) is within syntheticPtrRadius of the last synthetic position, inside its
  // window.
  bool SyntheticPointer(int x, int y) const;

 private:
  bool recent(const std::map<std::string, base::TimePoint>& m, const std::string& name) const;

  base::Clock& clock;
  mutable std::mutex mu;
  std::map<std::string, base::TimePoint> keys;
  std::map<std::string, base::TimePoint> buttons;
  base::TimePoint ptrUntil{};
  int ptrX = 0, ptrY = 0;
};

}  // namespace skylark::plugin
