// The host-wide gate in front of the input sink: the key claimed in the current tick and who
// claimed it (one plugin key per tick), when the last key was claimed (the tap cooldown runs
// across ticks), and which plugins have moved the mouse at least once. One lock guards it all,
// so a check and the claim it leads to form one step.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "base/clock.h"

namespace skylark::plugin {

class inputGate {
 public:
  // Forgets the key claimed in the last tick; the cooldown runs on.
  void clearTickClaim();
  // True the first time id asks, false for the rest of the gate's life.
  bool firstMove(const std::string& id);

 private:
  std::mutex mu;
  std::string tickKey;    // the key claimed in this tick; empty when none
  std::string tickOwner;  // the display name of its claimer
  std::optional<base::TimePoint> lastTap;  // the last successful claim
  std::set<std::string> movedOnce;
};

}  // namespace skylark::plugin
