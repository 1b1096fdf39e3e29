/*
 * Runs the bench from its arguments. Run parses flags, prints help or usage errors, rejects
 * conflicting flags, then hands off to watch mode, an --expect run or a plain run. runPlugin
 * builds the report and the profiler, opens a session, advances it up to f.ticks ticks, and passes
 * every outcome's status through the profiler's finish. runExpecting reads the expected file
 * first, copies standard output during the run, and then compares or rewrites it through
 * checkExpected.
 */
#include "runner/run.h"

#include <chrono>
#include <memory>
#include <optional>
#include <set>

#include "base/clock.h"
#include "base/format.h"
#include "base/path.h"
#include "events/historian.h"
#include "plugin/host.h"
#include "runner/expect.h"
#include "runner/fake_state.h"
#include "runner/feed.h"
#include "runner/flags.h"
#include "runner/png.h"
#include "runner/print_sink.h"
#include "runner/profile.h"
#include "runner/report.h"
#include "runner/session.h"
#include "runner/watch.h"

namespace larkbench {

using base::Sprintf;
using plugin::Host;
using plugin::PluginPtr;

namespace {

// The run proper, from the scripted game to the closed host: everything but the flags and the
// --expect check.
int runPlugin(const Flags& f, const std::string& target, Output& out, base::Clock& wall) {
  std::unique_ptr<Report> report = makeReport(f, out);
  profiling prof(f, base::LastElement(target));
  // The renderer is loaded before the session opens, so a --profile-png that cannot render stops
  // with exitUsage before any plugin runs.
  if (std::optional<std::string> bad = prof.prepare()) {
    out.Err(*bad);
    return exitUsage;
  }
  // The profile is written once the host has closed, however the run ended.
  auto [session, failed] = runSession::Open(f, target, *report, out, wall, &prof);
  // Even a session that fails to open goes through prof.finish, which writes whatever was sampled
  // and may turn the status into exitOutputLost.
  if (failed) {
    out.Err(failed->why);
    return prof.finish(failed->status, out);
  }
  for (int i = 1; i <= f.ticks; ++i) {
    // A tick that returns a stop ends the loop early. End turns the stop into the run's status.
    if (std::optional<runStop> end = session->Tick()) return prof.finish(session->End(*end), out);
  }
  return prof.finish(session->Finish(), out);
}

}  // namespace

std::optional<std::string> FlagsConflict(const Flags& f) {
  if (f.level > 100) return Sprintf("--level %d is above the level cap of 100\n", f.level);
  if (f.virtualTime && f.realtime) {
    return std::string("--realtime cannot be combined with --virtual-time: virtual time never "
                       "sleeps, it moves one tick per pass\n");
  }
  if (f.expectUpdate && f.expect.empty()) {
    return std::string("--expect-update needs --expect FILE, the file to write\n");
  }
  // The checks run in order and the first complaint wins. The watch check's answer (nullopt when
  // fine) is the final result.
  if (std::optional<std::string> bad = pngFlagsError(f)) return bad;
  if (std::optional<std::string> bad = profileFlagsError(f)) return bad;
  return watchConflict(f.watch, !f.expect.empty(), f.strict);
}

namespace {

int checkExpected(const Flags& f, const std::string& want, const std::string& got, int status,
                  Output& out);

// A run under --expect: the expected file read first, the output kept and then checked.
int runExpecting(const Flags& f, const std::string& target, Output& out, base::Clock& wall) {
  std::string want, got;
  // Under --expect-update nothing is read and want stays empty, since the output will be written,
  // not compared.
  if (!f.expectUpdate) {
    if (base::MaybeError err = ReadExpected(f.expect, want)) {
      out.Err(Sprintf("--expect: %v (run once with --expect-update to write it)\n", *err));
      return exitUsage;
    }
  }
  // Copying starts before the run so the copy holds all standard output, capped at maxExpectBytes.
  out.CopyTo(&got, maxExpectBytes);
  const int status = runPlugin(f, target, out, wall);
  // Only a completed run (exitRun or exitStrict) is compared. Usage and output-lost statuses
  // return unchanged, with no diff.
  if (status != exitRun && status != exitStrict) return status;
  return checkExpected(f, want, got, status, out);
}

}  // namespace

int Run(const std::vector<std::string>& args, Output& out) {
  return Run(args, out, base::RealClock());
}

int Run(const std::vector<std::string>& args, Output& out, base::Clock& wall) {
  SplitArgs split = splitPath(args);
  Flags f;
  ParseResult parsed = ParseFlags(split.rest, f);
  // Help is not an error: usage text goes to the error stream and the exit is exitRun.
  if (parsed.outcome == ParseResult::Outcome::help) {
    out.Err(UsageText());
    return exitRun;
  }
  if (parsed.outcome == ParseResult::Outcome::usageError) {
    out.Err(parsed.complaint + "\n" + UsageText());
    return exitUsage;
  }
  if (!split.target) {
    out.Err(UsageText());
    return exitUsage;
  }
  if (std::optional<std::string> bad = FlagsConflict(f)) {
    out.Err(*bad);
    return exitUsage;
  }
  // Watch mode gets the original arguments, not the parsed flags.
  if (f.watch) return Watch(args, base::FolderOf(*split.target), out);
  if (!f.expect.empty()) return runExpecting(f, *split.target, out, wall);
  return runPlugin(f, *split.target, out, wall);
}

namespace {

// What --expect does once the run is over: write the output under --expect-update, otherwise
// compare it with what was expected. status is the run's own.
int checkExpected(const Flags& f, const std::string& want, const std::string& got, int status,
                  Output& out) {
  // Flushes first so the copy in got holds every byte the run wrote.
  out.Flush();
  // A cut copy is neither compared nor written, since it would not match the full output.
  if (out.CopyCut()) {
    out.Err(Sprintf("\n--expect: standard output passed %d bytes, more than --expect keeps, so "
                    "it cannot be compared with %s\n",
                    maxExpectBytes, f.expect));
    return exitExpect;
  }
  if (f.expectUpdate) {
    if (base::MaybeError err = WriteExpected(f.expect, got)) {
      out.Err(Sprintf("\n--expect-update: %v\n", *err));
      return exitExpect;
    }
    return status;
  }
  // A match keeps the run's own status, so exitStrict still shows through under --expect.
  if (got == want) return status;
  std::string diff;
  if (base::MaybeError err = UnifiedDiff(want, got, f.expect, "standard output", diff)) {
    out.Err(Sprintf("\n--expect: standard output differs from %s, but no diff is shown: %v\n",
                    f.expect, *err));
    return exitExpect;
  }
  out.Err(Sprintf("\n--expect: standard output differs from %s (- expected, + this run):\n",
                  f.expect));
  out.Err(diff);
  return exitExpect;
}

}  // namespace

}  // namespace larkbench
