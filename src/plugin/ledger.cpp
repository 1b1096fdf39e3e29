#include "plugin/ledger.h"

#include <cstdlib>

namespace skylark::plugin {

void SyntheticLedger::NoteKey(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu);
  keys[name] = clock.Now();
}

void SyntheticLedger::NoteButton(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu);
  buttons[name] = clock.Now();
}

void SyntheticLedger::NotePointer(int x, int y) {
  std::lock_guard<std::mutex> lock(mu);
  ptrX = x;
  ptrY = y;
  ptrUntil = clock.Now() + syntheticWindow;
}

bool SyntheticLedger::recent(const std::map<std::string, base::TimePoint>& m,
                             const std::string& name) const {
  auto it = m.find(name);
  return it != m.end() && clock.Now() - it->second <= syntheticWindow;
}

bool SyntheticLedger::RecentKey(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mu);
  return recent(keys, name);
}

bool SyntheticLedger::RecentButton(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mu);
  return recent(buttons, name);
}

bool SyntheticLedger::SyntheticPointer(int x, int y) const {
  std::lock_guard<std::mutex> lock(mu);
  if (clock.Now() > ptrUntil) return false;
  // Widened: a pointer position is a whole screen pixel, but a difference of two extreme ints
  // does not fit an int.
  long long dx = static_cast<long long>(x) - ptrX, dy = static_cast<long long>(y) - ptrY;
  return std::llabs(dx) <= syntheticPtrRadius && std::llabs(dy) <= syntheticPtrRadius;
}

}  // namespace skylark::plugin
