// The --json form of a run: JSON Lines on standard output, one object per line for each thing
// the text form prints, each with a "type" (docs/larkbench.schema.json is the schema):
//
//   notice     a line of the runner's own ("· terrain: ...", the --allow-override notices)
//   log        a host message, with the file of the plugin it is about (null for none)
//   target     the target's file, display name and settings; companion: each --with plugin
//   attempt    every keys.tap, mouse.move, mouse.click and override.begin, with its outcome
//   input      every thing the printing sink did (a key press, a hold, a move, a release...)
//   tick       one tick: its time (null under --virtual-time), its ops as objects, the
//              target's error and each companion's op count and error
//   event      one event of the historian, after its tick
//   summary    the closing counts, with each running plugin's state and error counters
//
// The writer escapes every string and writes ASCII only (anything else as \u escapes), so a line
// break, a U+2028 or any other text a plugin hands the host can neither end a line nor start a
// forged one. A text that is not valid UTF-8 (a 256-byte cut can split a character) is written
// with each bad byte replaced by U+FFFD, and once more, exactly, in its %q form in a field of the
// same name with "_q" appended ("text_q"), so every line is valid JSON and no byte is lost.
#pragma once

#include "runner/namespaces.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/draw_op.h"
#include "events/records.h"
#include "plugin/options.h"
#include "runner/output.h"
#include "runner/print_sink.h"

namespace larkbench {

// A companion's line of a tick.
struct companionTick {
  std::string file;
  std::size_t ops = 0;
  std::string err;
};

// A declared setting as the header shows it.
struct settingRow {
  std::string id, type, value;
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
  std::vector<pluginStanding> plugins;
};

class jsonLines {
 public:
  explicit jsonLines(Output& out) : out(out) {}

  void Notice(std::string_view text);
  void Log(const std::string& plugin, std::string_view text);
  // type is "target" or "companion"; settings only for the target.
  void Plugin(const char* type, const std::string& file, const std::string& name,
              const std::vector<settingRow>& settings);
  void Attempt(const plugin::InputAttempt& a);
  void Input(const sinkEvent& ev);
  // ms: the target's last hook time, none under virtual time.
  void Tick(int tick, std::optional<double> ms, const std::vector<draw::DrawOp>& ops,
            const std::string& err, const std::vector<companionTick>& companions);
  void Events(int tick, const std::vector<events::Event>& evs);
  void Summary(const runSummary& s);

 private:
  Output& out;
};

// The name of a draw op's kind as the text form writes it ("text", "rect_filled", "hud.print"),
// or "unknown" for a value beyond the last kind; and of a space ("screen", "world", "camera",
// "tac", or "unknown").
const char* kindName(draw::Kind k);
const char* spaceName(draw::Space s);

}  // namespace larkbench
