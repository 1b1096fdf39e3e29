#include "base/unicode.h"
#include "plugin/input_gate.h"

#include "base/duration.h"
#include "base/format.h"

namespace skylark::plugin {

tapResult inputGate::claim(const std::string& key, const std::string& owner, base::TimePoint now) {
  std::lock_guard<std::mutex> lock(mu);
  if (!tickKey.empty()) {
    if (base::EqualFold(tickKey, key)) return {tapDuplicate, "", ""};
    return {tapRefuse, "busy",
            base::Sprintf("%s already pressed %q this tick — skylark sends one key per tick from "
                          "plugins so two of them cannot fight over the game's input; this will be "
                          "retried next tick",
                          tickOwner, tickKey)};
  }
  if (lastTap && now - *lastTap < pluginTapCooldown) {
    const base::Duration since = base::RoundDuration(now - *lastTap, std::chrono::milliseconds(1));
    return {tapRefuse, "cooldown",
            base::Sprintf("plugin keys are limited to one per %s and the last was %s ago; "
                          "auto-potion is on its own device and is never throttled by this",
                          base::Duration(pluginTapCooldown), since)};
  }
  tickKey = key;
  tickOwner = owner;
  lastTap = now;
  return {tapSend, "", ""};
}

void inputGate::clearTickClaim() {
  std::lock_guard<std::mutex> lock(mu);
  tickKey.clear();
  tickOwner.clear();
}

bool inputGate::firstMove(const std::string& id) {
  std::lock_guard<std::mutex> lock(mu);
  return movedOnce.insert(id).second;
}

}  // namespace skylark::plugin
