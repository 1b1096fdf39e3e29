// The host-wide gate in front of the input sink: the key claimed in the current tick and who
// claimed it (one plugin key per tick), when the last key was claimed (the tap cooldown runs
// across ticks), and which plugins have moved the mouse at least once. One lock guards it all,
// so the check of the claim, the check of the cooldown and the new claim form one step.
//
// Also the outcomes of the input checks, the bounds on the texts a plugin hands the input
// functions, and the key-name forms of case: lower-casing follows Unicode's simple lower-case
// mapping and comparing without regard to case its simple case folding, one code point at a
// time.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/chrono.h"
#include "base/clock.h"

namespace skylark::plugin {

// The shortest interval between two plugin keys across the whole host.
inline constexpr std::chrono::milliseconds pluginTapCooldown{100};

// Bounds on plugin texts, applied before the host copies them. No key or button name is longer
// than 9 bytes, so a longer name than maxKeyNameBytes cannot name one; it is cut there (and
// still refused as undeclared or unknown). Override reasons are cut at maxReasonBytes, and a
// suppress or hold list keeps its first maxOverrideListKeys keys.
inline constexpr std::size_t maxKeyNameBytes = 32;
inline constexpr std::size_t maxReasonBytes = 200;
inline constexpr std::size_t maxOverrideListKeys = 32;

// What a tap request comes to: send it, report success without sending (the same key was
// already claimed this tick), or refuse it with a code and a reason.
enum tapAction { tapSend = 0, tapDuplicate = 1, tapRefuse = 2 };

struct tapResult {
  tapAction act = tapSend;
  std::string code;    // empty unless act is tapRefuse
  std::string reason;  // likewise
};

// The outcome of a mouse or override check: ok, or refused with a code and a reason.
struct checkResult {
  bool ok = true;
  std::string code;
  std::string reason;
};

class inputGate {
 public:
  // The host-wide arbitration of one key: a duplicate of this tick's key (compared without
  // regard to case), "busy" when another key was claimed this tick, "cooldown" within
  // pluginTapCooldown of the last claim, otherwise a new claim for owner (a display name) at now.
  tapResult claim(const std::string& key, const std::string& owner, base::TimePoint now);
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
