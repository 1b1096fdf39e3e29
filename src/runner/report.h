// Where a run's standard output goes. A run tells its Report what happened, in the order it
// happened: the runner's notices, the host's log lines, every input attempt, everything the
// printing sink did, the header before the first tick, each tick with its events, and the
// closing summary. The Report decides what that looks like: textReport (text_report.h) prints
// the text form, jsonLines (json_lines.h) one JSON object per line. Nothing else in a run
// writes to standard output, so an output mode is one more implementation and its flag.
//
// The error stream is not a report's: usage errors, load failures, --strict's line and
// --expect's diff are text in every mode and go straight to Output::Err.
#pragma once

#include "runner/namespaces.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/chrono.h"
#include "events/records.h"
#include "plugin/host.h"
#include "plugin/options.h"
#include "runner/flags.h"
#include "runner/output.h"

namespace larkbench {

// What a measured duration prints as under --virtual-time, in every form that prints one.
inline constexpr const char* measuredPlaceholder = "?ms";

// One thing the printing sink did.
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

// A declared setting of the target, with the text form of its current value.
struct settingRow {
  std::string id, type, value;
};

// A plugin's file name and display name.
struct namedPlugin {
  std::string file, name;
};

// Who runs, before the first tick: the target with its settings, then each companion.
struct runHeader {
  namedPlugin target;
  std::vector<settingRow> settings;
  std::vector<namedPlugin> companions;
};

// One tick after its pass, as the running plugins published it. A report reads the plugins
// itself (their ops, errors and counts), so that a form that copies nothing need not.
struct tickView {
  int tick = 0;
  // The target's last hook time; none under --virtual-time, where no measured time is shown.
  std::optional<std::chrono::microseconds> took;
  const plugin::Plugin& target;
  const std::vector<plugin::PluginPtr>& companions;
  // What the historian made of the tick's game state, fed before the pass.
  const std::vector<events::Event>& events;
};

// A running plugin's standing at the end of the run.
struct pluginStanding {
  std::string file, state, err;
  int errors = 0, timeouts = 0, overdraws = 0;
};

// The closing summary.
struct runSummary {
  std::vector<std::string> keysPressed;
  int mouseOps = 0, overrideHolds = 0, counterReleases = 0;
  bool allowKeys = false, allowMouse = false, allowOverride = false;
  int kills = 0, casts = 0;
  std::int64_t damage = 0;
  std::vector<pluginStanding> plugins;  // the target first
};

class Report {
 public:
  virtual ~Report() = default;

  // A line of the runner's own (the terrain, landmarks and routes, the --allow-override and
  // --png notices).
  virtual void Notice(std::string_view text) = 0;
  // A host message, about the plugin of that file (empty: about no one plugin).
  virtual void Log(const std::string& plugin, std::string_view text) = 0;
  // A call a scenario made of the world, on the tick it was made in: its line without
  // "scenario: ".
  virtual void Scenario(std::int64_t tick, std::string_view text) = 0;
  // A plugin's request to send input, with its outcome.
  virtual void Attempt(const plugin::InputAttempt& a) = 0;
  // Something the printing sink did.
  virtual void Input(const sinkEvent& ev) = 0;
  virtual void Header(const runHeader& h) = 0;
  virtual void Tick(const tickView& t) = 0;
  virtual void Summary(const runSummary& s) = 0;
};

// The report --json or its absence asks for, writing to out.
std::unique_ptr<Report> makeReport(const Flags& f, Output& out);

}  // namespace larkbench
