// The runner's replacements for the live overlay's devices. printSink is an InputSink that
// prints every key tap, hold, mouse move, click, counter-release and release instead of sending
// it, and keeps just enough state to behave like the real devices (a held key cannot be tapped,
// a held button cannot be clicked). fakeKeys is a KeyState that reports what the command line
// scripted.
#pragma once

#include "runner/namespaces.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plugin/ledger.h"
#include "plugin/options.h"
#include "runner/output.h"

namespace larkbench {

// One thing the sink did, as --json reports it.
struct sinkEvent {
  // "press", "hold", "hold_button", "move", "click", "counter_release", "release_owner" or
  // "release_all".
  const char* op = "";
  std::string key{};    // press, hold, counter_release: the key; hold_button, click: the button
  std::string owner{};  // hold, hold_button, release_owner: the owner; a refusal: the holder
  int x = 0, y = 0;     // move, click
  bool refused = false;  // press, click: refused because an owner holds it
  std::vector<std::string> keys{}, buttons{};  // release_owner: what was released
};

class printSink : public plugin::InputSink {
 public:
  printSink(Output& out, plugin::SyntheticLedger& ledger) : out(out), ledger(&ledger) {}

  // When set, each thing the sink does goes here instead of being printed.
  std::function<void(const sinkEvent&)> report;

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
  // Prints text as one line, or hands ev to report.
  void line(const std::string& text, const sinkEvent& ev);

  Output& out;
  plugin::SyntheticLedger* ledger;
};

// The scripted keyboard: held keys, one-shot presses and held buttons from the command line.
// All lookups are exact (no case folding); a scripted press is delivered once per run.
class fakeKeys : public plugin::KeyState {
 public:
  fakeKeys(const std::vector<std::string>& down, const std::vector<std::string>& pressed,
           const std::vector<std::string>& buttons, std::int64_t idleMs, int mouseX, int mouseY);

  bool Button(const std::string& name) override { return buttons.count(name) > 0; }
  bool Down(const std::string& name) override { return down.count(name) > 0; }
  std::int64_t IdleMs() override { return idleMs; }
  Pointer Mouse() override { return {mouseX, mouseY, true}; }
  bool TakePressed(const std::string& name) override { return pressed.erase(name) > 0; }

 private:
  std::set<std::string> down, pressed, buttons;
  std::int64_t idleMs;
  int mouseX, mouseY;
};

}  // namespace larkbench
