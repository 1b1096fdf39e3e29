// The runner's replacements for the live overlay's devices. printSink is an InputSink that
// hands every key tap, hold, mouse move, click, counter-release and release to the run's report
// (which prints it) instead of sending it, and keeps just enough state to behave like the real
// devices (a held key cannot be tapped, a held button cannot be clicked). fakeKeys is a KeyState
// that reports what the command line scripted.
#pragma once

#include "runner/namespaces.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plugin/ledger.h"
#include "plugin/options.h"
#include "runner/report.h"

namespace larkbench {

class printSink : public plugin::InputSink {
 public:
  printSink(Report& report, plugin::SyntheticLedger& ledger) : report(report), ledger(&ledger) {}

  base::MaybeError Tap(const std::string& key) override;
  base::MaybeError Hold(const std::string& owner, const std::string& key) override;
  base::MaybeError HoldButton(const std::string& owner, const std::string& button) override;
  base::MaybeError MoveTo(int x, int y) override;
  base::MaybeError Click(int x, int y, const std::string& button) override;
  base::MaybeError CounterRelease(const std::string& key) override;
  std::pair<std::vector<std::string>, std::vector<std::string>> ReleaseOwner(
      const std::string& owner) override;
  void ReleaseAll() override;
  base::MaybeError ReleaseKey(const std::string& owner, const std::string& key) override;
  base::MaybeError ReleaseButton(const std::string& owner, const std::string& button) override;
  std::pair<std::vector<std::string>, std::vector<std::string>> HeldBy(
      const std::string& owner) override;
  plugin::SyntheticLedger* Ledger() override { return ledger; }
  void Close() override {}

  // A device that fails: every send (tap, hold, move, click, counter-release) returns this
  // sink's failure and prints nothing; releases still work. A scenario switches it.
  bool failing = false;

  std::vector<std::string> taps;
  std::map<std::string, std::set<std::string>> holds;
  std::map<std::string, std::set<std::string>> btnHolds;
  int mouseOps = 0;
  int overrideHolds = 0;
  int counterReleases = 0;

 private:
  // The owner holding name in sets, or nullptr.
  static const std::string* holder(const std::map<std::string, std::set<std::string>>& sets,
                                   const std::string& name);
  Report& report;
  plugin::SyntheticLedger* ledger;
};

// The scripted keyboard: held keys, one-shot presses and held buttons from the command line.
// All lookups are exact (no case folding); a press of --pressed-keys is delivered once per run,
// a scenario's press once in its tick.
class fakeKeys : public plugin::KeyState {
 public:
  fakeKeys(const std::vector<std::string>& down, const std::vector<std::string>& pressed,
           const std::vector<std::string>& buttons, std::int64_t idleMs, int mouseX, int mouseY);

  bool Button(const std::string& name) override { return buttons.count(name) > 0; }
  bool Down(const std::string& name) override { return down.count(name) > 0; }
  std::int64_t IdleMs() override { return idleMs; }
  Pointer Mouse() override { return {mouseX, mouseY, true}; }
  bool TakePressed(const std::string& name) override {
    return pressed.erase(name) > 0 || tickPressed.erase(name) > 0;
  }

  // A scenario's keyboard. A key held stays down until released; a press is delivered in the
  // tick it is for (this one, or with next the next one) and gone after it.
  void hold(const std::string& key) { down.insert(key); }
  void release(const std::string& key) { down.erase(key); }
  void press(const std::string& key, bool next) { (next ? nextPressed : tickPressed).insert(key); }
  // At the start of a tick: the last tick's presses not taken are gone, the next ones come.
  void startTick() { tickPressed = std::move(nextPressed), nextPressed.clear(); }
  // Reads what the flags script again: held keys, mouse buttons, idle time and pointer.
  void reread(const std::vector<std::string>& downKeys, const std::vector<std::string>& buttonList,
              std::int64_t idle, int x, int y);

 private:
  std::set<std::string> down, pressed, buttons, tickPressed, nextPressed;
  std::int64_t idleMs;
  int mouseX, mouseY;
};

}  // namespace larkbench
