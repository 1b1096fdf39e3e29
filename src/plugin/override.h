// The override engine: the single short input-override session of the whole host. One plugin at
// a time may hold some keys down, neutralise keys the user is pressing (a release is sent for
// each every frame: a counter-release) and pin the cursor with the left button held (steering),
// for at most overrideHardMax. A session ends the moment the user holds esc, the game loses
// focus, a permission is withdrawn or its plugin stops; the next one cannot start until
// overrideCooldown after the last one ended, however it ended (a start that failed half-way
// included). Everything a session holds is held for the sink owner overrideOwner.
//
// The host owns one engine, made at construction; its embedder calls Frame regularly (the
// runner once per tick). Deadlines and the cooldown run on the host's game clock.
//
// The engine's lock guards its fields and is never held while calling the input sink, the key
// state, the log or end; it may be held while a plugin's lock is taken, never the other way
// round. Because the sink is called outside the lock, another thread may end a session while
// begin is still holding keys or while Frame works: the session counter gen detects it, begin
// then releases what it held and reports the session ended while starting, and Frame neither
// acts nor counts for a session that is no longer the one it copied.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/chrono.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/format.h"

namespace skylark::plugin {

class hostApi;
class Plugin;

// The shortest session, the longest (whatever a plugin declares) and the pause after each.
inline constexpr std::chrono::milliseconds overrideMinDuration{100};
inline constexpr std::chrono::seconds overrideHardMax{2};
inline constexpr int overrideHardMaxMs = 2000;
inline constexpr std::chrono::seconds overrideCooldown{3};
// overrideMinDuration in whole milliseconds, for manifest checks.
inline constexpr int overrideMinMs = 100;
// The sink owner of everything a session holds.
inline const std::string overrideOwner = "__override";

// What a plugin asks for.
struct OverrideRequest {
  base::Duration Duration{0};
  std::vector<std::string> Suppress;  // lower-case keys to counter-release while held
  std::vector<std::string> Hold;      // lower-case keys to hold down
  bool Steer = false;
  int SteerX = 0, SteerY = 0;
  std::string Reason;
};

// What status reports; all zero when no session runs.
struct OverrideStatus {
  bool Active = false;
  std::string Plugin;  // the owner's file name
  std::string Reason;
  base::Duration Remaining{0};  // until the deadline; may be negative
};

class overrideEngine {
 public:
  explicit overrideEngine(hostApi& host) : h(host) {}

  // Starts a session for p, or says why not: no sink, an undeclared key, a missing permission,
  // a session already running, the cooldown, or a sink that failed (or a session that was ended
  // by another thread) while it was starting.
  base::MaybeError begin(Plugin& p, const OverrideRequest& req);
  // One step of the running session: ends it when it is over (deadline, esc, focus, switches,
  // its plugin, the devices), otherwise counter-releases the suppressed keys the user holds and
  // re-steers the cursor.
  void Frame();
  // Ends the running session, whatever plugin owns it; nothing when none runs.
  void abort(const std::string& why);
  // Ends the running session only if the plugin with exactly this id owns it.
  void abortIfOwner(const std::string& pluginID, const std::string& why);
  // Ends p's own session, if it has one, with "the plugin ended it".
  void stop(Plugin& p);
  // The single place a session ends: releases what it holds, logs its END line and starts the
  // cooldown. Nothing when no session runs.
  void end(const std::string& why);

  OverrideStatus status() const;
  // What is left of pluginID's own running session; zero when it owns none or it is overdue.
  base::Duration remainingFor(const std::string& pluginID) const;
  // A session is running and it is the one numbered gen.
  bool stillRunning(int gen) const;

 private:
  bool escHeld() const;
  // Why the owner may no longer run its session, or empty.
  std::string ownerBlocked(const std::string& ownerID, bool needKeys, bool needMouse) const;
  base::TimePoint now() const;
  // end, for the running session only if match() holds; the check and the end are one step
  // under the lock. match runs under the lock.
  template <class Match>
  void endIf(const std::string& why, Match match);

  hostApi& h;
  mutable std::mutex mu;
  bool active = false;
  int gen = 0;
  std::string ownerID, ownerFile;
  std::string reason;
  base::TimePoint deadline{};
  std::vector<std::string> suppress;
  std::vector<std::string> held;
  bool steer = false;
  int steerX = 0, steerY = 0;
  int counters = 0;
  std::optional<base::TimePoint> cooldown;  // none before the first session ended
};

// Each requested key must equal a declared one without regard to case; the first that does not
// is the error. Requested keys are not compared with the key vocabulary.
base::MaybeError validateOverrideKeys(const std::vector<std::string>& declared,
                                      const std::vector<std::string>& requested);

// The first permission a session of p lacks for what it needs (keys to hold or suppress, the
// mouse to steer), as a sentence; empty when it lacks none.
std::string permissionGap(hostApi& h, Plugin& p, bool needKeys, bool needMouse);

}  // namespace skylark::plugin
