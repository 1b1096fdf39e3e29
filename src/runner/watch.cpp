#include "runner/watch.h"

#include <algorithm>

#include "base/format.h"
#include "base/text.h"
#include "runner/run.h"

namespace larkbench {

void Burst::Change(base::TimePoint at) {
  if (!first_) first_ = at;
  last_ = at;
}

std::optional<base::TimePoint> Burst::Due() const {
  if (!first_) return std::nullopt;
  return std::min(*last_ + quiet_, *first_ + longest_);
}

bool Burst::Over(base::TimePoint now) {
  std::optional<base::TimePoint> due = Due();
  if (!due || now < *due) return false;
  first_.reset();
  last_.reset();
  return true;
}

bool isPluginName(std::string_view name) {
  return name.size() >= 4 && base::LowerASCII(name.substr(name.size() - 4)) == ".lua";
}

std::optional<std::string> watchConflict(bool watch, bool expect, bool strict) {
  if (!watch || (!expect && !strict)) return std::nullopt;
  return base::Sprintf(
      "--watch cannot be used with --%s: a watch reruns until Ctrl-C, so there is no single run "
      "to check\n",
      expect ? "expect" : "strict");
}

int WatchLoop(WatchWorld& world, base::Clock& clock, const std::string& dir) {
  Burst burst(burstQuiet, burstLongest);
  int run = 0;
  bool running = false;
  auto start = [&] {
    ++run;
    base::MaybeError err = world.Start();
    running = !err;
    if (err) {
      world.Say(base::Sprintf("larkbench --watch: run %d could not start: %v; watching %s for "
                              "changes to its .lua files (Ctrl-C ends the watch)",
                              run, *err, dir));
    }
  };
  start();
  while (true) {
    for (const WatchEvent& e : world.Wait(burst.Due())) {
      switch (e.kind) {
        case WatchEvent::Kind::changed:
          if (e.name.empty() || isPluginName(e.name)) burst.Change(clock.Now());
          break;
        case WatchEvent::Kind::runEnded:
          running = false;
          world.Say(base::Sprintf("larkbench --watch: run %d ended with status %d; watching %s "
                                  "for changes to its .lua files (Ctrl-C ends the watch)",
                                  run, e.status, dir));
          break;
        case WatchEvent::Kind::interrupted:
          if (running) world.Stop();
          world.Say("larkbench --watch: stopped");
          return exitRun;
        case WatchEvent::Kind::folderGone:
          if (running) world.Stop();
          world.Say(base::Sprintf("larkbench --watch: %s is gone, so there is nothing left to watch",
                                  dir));
          return exitLoadFailure;
      }
    }
    if (burst.Over(clock.Now())) {
      if (running) world.Stop();
      running = false;
      world.Clear();
      start();
    }
  }
}

}  // namespace larkbench
