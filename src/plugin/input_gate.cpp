#include "plugin/input_gate.h"

namespace skylark::plugin {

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
