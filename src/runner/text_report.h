// The text form of a run: what larkbench prints without --json.
//
//   · plugins: 1 loaded, 0 failed, from .          each host line and notice, after "· "
//     KEY PRESS  "1"                                what the printing sink did
//
//   x.lua — My Plugin                              the header: the target, each companion
//   settings (id, type, current value):            and the target's settings
//     radius         number   12
//
//   tick 1 (0.04ms, 1 draw call(s))                each tick: the target's time and ops, its
//     text           10,20 FFFFFFFF "hi"           error or "(drew nothing)", the events and
//     events: damage 50                            each companion's count and error
//     (with c.lua: 2 draw call(s))
//
//   keys pressed: none (...)                       the summary: keys, mouse, override, events
//
// Input attempts are not printed: the host's own (rate-limited) log lines tell of refusals.
#pragma once

#include "runner/namespaces.h"

#include "runner/output.h"
#include "runner/report.h"

namespace larkbench {

class textReport : public Report {
 public:
  explicit textReport(Output& out) : out(out) {}

  void Notice(std::string_view text) override;
  void Log(const std::string& plugin, std::string_view text) override;
  void Scenario(std::int64_t tick, std::string_view text) override;
  void Attempt(const plugin::InputAttempt&) override {}
  void Input(const sinkEvent& ev) override;
  void Header(const runHeader& h) override;
  void Tick(const tickView& t) override;
  void Summary(const runSummary& s) override;

 private:
  Output& out;
};

}  // namespace larkbench
