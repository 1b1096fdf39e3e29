// larkbench --watch: rerun the whole run each time a .lua file of the plugin's folder changes,
// is added or is removed, until Ctrl-C.
//
// Each run is a fresh process of larkbench with the same arguments less --watch, so every run
// starts from nothing, exactly as a run by hand would. Changes come in bursts (an editor writes,
// renames and touches a file within a few milliseconds, a checkout changes many files), so a
// rerun waits until the folder has been quiet for burstQuiet after a change, or until
// burstLongest has passed since the burst's first change, whichever comes first: one rerun per
// burst. A burst that ends while a run is still going stops that run first. Before a rerun the
// screen is cleared (when standard output is a terminal). After each run the watch says on the
// error stream how it ended; a failing run never ends the watch. Ctrl-C (SIGINT), SIGTERM and
// SIGHUP end it with status 0, stopping a run that is going; a watched folder that is removed
// or moved away ends it with status 1.
//
// The loop is written against WatchWorld, so that its timing is tested with a scripted world on
// a fake clock; Watch runs it on the real one (inotify, signalfd, posix_spawn).
#pragma once

#include "runner/namespaces.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/chrono.h"
#include "base/clock.h"
#include "base/error.h"
#include "runner/output.h"

namespace larkbench {

inline constexpr base::Duration burstQuiet = std::chrono::milliseconds(150);
inline constexpr base::Duration burstLongest = std::chrono::seconds(1);

// One burst of changes: when it is over.
class Burst {
 public:
  Burst(base::Duration quiet, base::Duration longest) : quiet_(quiet), longest_(longest) {}
  // A change happened at `at`.
  void Change(base::TimePoint at);
  // When the pending burst is over; none while no change is pending.
  std::optional<base::TimePoint> Due() const;
  // True once for each burst: when a change is pending and the burst is over by `now`.
  bool Over(base::TimePoint now);

 private:
  base::Duration quiet_, longest_;
  std::optional<base::TimePoint> first_, last_;
};

struct WatchEvent {
  enum class Kind {
    changed,      // an entry of the folder changed, was added or was removed
    runEnded,     // the run that was going ended by itself
    interrupted,  // Ctrl-C (or SIGTERM, SIGHUP)
    folderGone,   // the folder was removed or moved away
  };
  WatchEvent(Kind k, std::string n = "", int s = 0) : kind(k), name(std::move(n)), status(s) {}

  Kind kind;
  std::string name;  // changed: the entry's name; empty when changes were lost (count as any)
  int status;        // runEnded: its exit status, 128 + the signal's number when one ended it
};

// What the watch loop drives.
class WatchWorld {
 public:
  virtual ~WatchWorld() = default;
  // The events that arrive by `deadline` (none: wait as long as it takes); empty when the
  // deadline passed first.
  virtual std::vector<WatchEvent> Wait(std::optional<base::TimePoint> deadline) = 0;
  // Starts a fresh run; an error when it could not be started.
  virtual base::MaybeError Start() = 0;
  // Ends the run that is going and waits for it; it reports no runEnded.
  virtual void Stop() = 0;
  // Clears the screen before a rerun.
  virtual void Clear() = 0;
  // Writes one line of the watch's own (given without its line end) to the error stream.
  virtual void Say(const std::string& line) = 0;
};

// Runs the first run at once, then one rerun per burst of changes to plugin files, until the
// world is interrupted or the folder goes. dir names the folder in the watch's lines. Returns
// the watch's exit status.
int WatchLoop(WatchWorld& world, base::Clock& clock, const std::string& dir);

// Whether a folder entry of this name is a plugin file: its name ends in ".lua" in any case.
bool isPluginName(std::string_view name);

// The complaint (with its line end) when --watch is combined with a flag that judges a single
// run's result (--expect, --strict); none when the combination is fine.
std::optional<std::string> watchConflict(bool watch, bool expect, bool strict);

// The watch of a real run: args are larkbench's arguments after the program name (--watch
// among them), dir the target's folder. Returns the exit status.
int Watch(const std::vector<std::string>& args, const std::string& dir, Output& out);

}  // namespace larkbench
