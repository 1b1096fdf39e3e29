/*
 * Implements printSink and fakeKeys. printSink records taps, holds, moves and clicks in memory and
 * reports each one to the Report as an input event. fakeKeys holds a fixed keyboard and mouse
 * state that reread replaces. Holds are kept per owner in two maps of sets, one for keys and one
 * for buttons. A tap or click of something any owner holds is refused and reported as refused.
 * While failing is set, the press, hold, move, click and counter-release methods return one device
 * error and record nothing.
 */
#include "runner/print_sink.h"

#include "base/format.h"

namespace larkbench {

// Scans owners in name order and returns the first whose set holds name. The pointer points into
// the map, so it stays valid only while that entry is not erased.
const std::string* printSink::holder(const std::map<std::string, std::set<std::string>>& sets,
                                     const std::string& name) {
  for (const auto& [owner, held] : sets) {
    if (held.count(name)) return &owner;
  }
  return nullptr;
}

namespace {
base::MaybeError deviceFailed() {
  return base::Error("the input device failed (the scenario scripted a failing device)");
}
}  // namespace

base::MaybeError printSink::Tap(const std::string& key) {
  if (failing) return deviceFailed();
  // A refused tap is reported with its holder and flagged refused, and it is not added to taps.
  if (const std::string* owner = holder(holds, key)) {
    report.Input({.op = "press", .key = key, .owner = *owner, .refused = true});
    return base::MakeError("key %q is currently held by %s; it cannot be tapped until that hold ends",
                           key, *owner);
  }
  taps.push_back(key);
  report.Input({.op = "press", .key = key});
  return std::nullopt;
}

base::MaybeError printSink::Hold(const std::string& owner, const std::string& key) {
  if (failing) return deviceFailed();
  // Holding a key the owner already holds leaves the set unchanged, but it is still counted and
  // reported.
  holds[owner].insert(key);
  ++overrideHolds;
  report.Input({.op = "hold", .key = key, .owner = owner});
  return std::nullopt;
}

base::MaybeError printSink::HoldButton(const std::string& owner, const std::string& button) {
  if (failing) return deviceFailed();
  btnHolds[owner].insert(button);
  ++overrideHolds;
  report.Input({.op = "hold_button", .key = button, .owner = owner});
  return std::nullopt;
}

base::MaybeError printSink::MoveTo(int x, int y) {
  if (failing) return deviceFailed();
  ++mouseOps;
  report.Input({.op = "move", .x = x, .y = y});
  return std::nullopt;
}

base::MaybeError printSink::Click(int x, int y, const std::string& button) {
  if (failing) return deviceFailed();
  // A click is refused only for a held button of the same name; held keys never block a click.
  if (const std::string* owner = holder(btnHolds, button)) {
    report.Input({.op = "click", .key = button, .owner = *owner, .x = x, .y = y, .refused = true});
    return base::MakeError(
        "the %s button is currently held by %s; it cannot be clicked until that hold ends", button,
        *owner);
  }
  ++mouseOps;
  report.Input({.op = "click", .key = button, .x = x, .y = y});
  return std::nullopt;
}

base::MaybeError printSink::CounterRelease(const std::string& key) {
  if (failing) return deviceFailed();
  ++counterReleases;
  report.Input({.op = "counter_release", .key = key});
  return std::nullopt;
}

namespace {
// Takes owner's set out of sets, as a list.
std::vector<std::string> takeOwner(std::map<std::string, std::set<std::string>>& sets,
                                   const std::string& owner) {
  // An owner with nothing held gives an empty list and leaves the map as it was.
  auto it = sets.find(owner);
  if (it == sets.end()) return {};
  std::vector<std::string> out(it->second.begin(), it->second.end());
  sets.erase(it);
  return out;
}
}  // namespace

std::pair<std::vector<std::string>, std::vector<std::string>> printSink::ReleaseOwner(
    const std::string& owner) {
  std::vector<std::string> keys = takeOwner(holds, owner);
  std::vector<std::string> buttons = takeOwner(btnHolds, owner);
  // Reported only when something was released, so releasing an owner who held nothing writes no
  // line.
  if (!keys.empty() || !buttons.empty()) {
    report.Input({.op = "release_owner", .owner = owner, .keys = keys, .buttons = buttons});
  }
  return {keys, buttons};
}

void printSink::ReleaseAll() {
  bool any = false;
  // release_all is written only if some owner still held a key or button; both maps are cleared
  // either way.
  for (const auto& [owner, held] : holds) any = any || !held.empty();
  for (const auto& [owner, held] : btnHolds) any = any || !held.empty();
  if (any) report.Input({.op = "release_all"});
  holds.clear();
  btnHolds.clear();
}

base::MaybeError printSink::ReleaseKey(const std::string& owner, const std::string& key) {
  auto it = holds.find(owner);
  // An unknown owner or key changes nothing; no event is reported and no error returned.
  if (it != holds.end()) it->second.erase(key);
  return std::nullopt;
}

base::MaybeError printSink::ReleaseButton(const std::string& owner, const std::string& button) {
  auto it = btnHolds.find(owner);
  if (it != btnHolds.end()) it->second.erase(button);
  return std::nullopt;
}

std::pair<std::vector<std::string>, std::vector<std::string>> printSink::HeldBy(
    const std::string& owner) {
  std::pair<std::vector<std::string>, std::vector<std::string>> out;
  // Both lists come out sorted, since they are copied from std::set.
  if (auto it = holds.find(owner); it != holds.end()) out.first.assign(it->second.begin(), it->second.end());
  if (auto it = btnHolds.find(owner); it != btnHolds.end())
    out.second.assign(it->second.begin(), it->second.end());
  return out;
}

fakeKeys::fakeKeys(const std::vector<std::string>& down, const std::vector<std::string>& pressed,
                   const std::vector<std::string>& buttons, std::int64_t idleMs, int mouseX,
                   int mouseY)
    : down(down.begin(), down.end()),
      pressed(pressed.begin(), pressed.end()),
      buttons(buttons.begin(), buttons.end()),
      idleMs(idleMs),
      mouseX(mouseX),
      mouseY(mouseY) {}

void fakeKeys::reread(const std::vector<std::string>& downKeys,
                      const std::vector<std::string>& buttonList, std::int64_t idle, int x,
                      int y) {
  // reread replaces the down keys, buttons, idle time and mouse position but keeps pressed as the
  // constructor set it.
  down = std::set<std::string>(downKeys.begin(), downKeys.end());
  buttons = std::set<std::string>(buttonList.begin(), buttonList.end());
  idleMs = idle;
  mouseX = x;
  mouseY = y;
}

}  // namespace larkbench
