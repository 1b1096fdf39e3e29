// The --json form of a run: JSON Lines on standard output, one object per line for each thing
// the text form prints, each with a "type" (docs/larkbench.schema.json is the schema):
//
//   notice     a line of the runner's own ("· terrain: ...", the --allow-override notices)
//   log        a host message, with the file of the plugin it is about (null for none)
//   target     the target's file, display name and settings; companion: each --with plugin
//   attempt    every keys.tap, mouse.move, mouse.click and override.begin, with its outcome
//   input      every thing the printing sink did (a key press, a hold, a move, a release...)
//   tick       one tick: its time (null under --virtual-time), its ops as objects, the
//              target's error and each companion's op count, ops (op_list) and error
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

#include <string>
#include <string_view>

#include "draw/draw_op.h"
#include "plugin/options.h"
#include "runner/output.h"
#include "runner/report.h"

namespace larkbench {

class jsonLines : public Report {
 public:
  explicit jsonLines(Output& out) : out(out) {}

  void Notice(std::string_view text) override;
  void Log(const std::string& plugin, std::string_view text) override;
  void Scenario(std::int64_t tick, std::string_view text) override;
  void Attempt(const plugin::InputAttempt& a) override;
  void Input(const sinkEvent& ev) override;
  void Header(const runHeader& h) override;
  // The tick's line, then one line for each of its events.
  void Tick(const tickView& t) override;
  void Summary(const runSummary& s) override;

 private:
  Output& out;
};

// One draw op as the tick lines write it, every op of a tick in this form: the target's in "ops",
// each companion's in its "op_list".
std::string opJSON(const draw::DrawOp& op);
// One event as its line writes it, with the tick it came on.
std::string eventJSON(int tick, const events::Event& ev);

// The name of a draw op's kind as the text form writes it ("text", "rect_filled", "hud.print"),
// or "unknown" for a value beyond the last kind; and of a space ("screen", "world", "camera",
// "tac", or "unknown").
const char* kindName(draw::Kind k);
const char* spaceName(draw::Space s);

}  // namespace larkbench
