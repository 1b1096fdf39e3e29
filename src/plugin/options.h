// How an embedder describes its world to the plugin host: the Options record of callbacks and
// settings, and the three interfaces through which the host reaches the game (StateSource), the
// synthetic input devices (InputSink) and the user's own keyboard and mouse (KeyState).
//
// Every callback may be absent; the host then treats the answer as no (false, none, not ok).
// The embedder owns everything it passes here and keeps it alive until the host is closed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/chrono.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/format.h"
#include "events/historian.h"
#include "game/records.h"

namespace skylark::sandbox {
class sampler;
}

namespace skylark::plugin {

// World position to screen position, with ok false (and 0, 0) when it cannot be projected now.
struct Projected {
  double x = 0, y = 0;
  bool ok = false;
};
using Projector = std::function<Projected(double x, double y)>;

// The game as the host sees it. The host calls these only from its tick pass, each at most once
// per pass (the sheet and the belt less often); none may block for long.
class StateSource {
 public:
  virtual ~StateSource() = default;
  // The game can be read at all.
  virtual bool OK() = 0;
  // The current area instance; 0 is unknown, and a change between two non-zero values is an
  // area change.
  virtual std::uint64_t AreaID() = 0;
  // resource is "life", "mana" or "es"; ok false when it could not be read.
  virtual std::pair<game::Vitals, bool> Vitals(const game::Resource& resource) = 0;
  struct Pos {
    float x = 0, y = 0;
    bool ok = false;
  };
  // The player's world position.
  virtual Pos PlayerPos() = 0;
  // The entities near the player; the list is handed over and never changed afterwards.
  virtual std::pair<std::vector<game::Entity>, bool> Entities() = 0;
  // Level and experience.
  virtual std::pair<game::Progress, bool> Progress() = 0;
  // The player's buffs.
  virtual std::pair<std::vector<game::Buff>, bool> Buffs() = 0;
  // The character sheet; asked at most every 2 s, and a failed read keeps the last good sheet.
  virtual std::pair<game::PlayerStats, bool> Stats() = 0;
  // (open, ok): whether a large game panel covers the screen; ok false means unknown.
  virtual std::pair<bool, bool> PanelOpen() = 0;
  // The flask belt; an error means unreadable (the last good belt stays in use). Asked at most
  // every 500 ms.
  virtual std::pair<std::vector<game::Flask>, base::MaybeError> Flasks() = 0;
};

class SyntheticLedger;

// Where synthetic input goes: a virtual keyboard and pointer in the live overlay, printing fakes
// offline. An owner is a plugin id (or the override engine's own owner). The host calls these
// with no host lock held; each may refuse with an error, which reaches the plugin as its reason.
class InputSink {
 public:
  virtual ~InputSink() = default;
  // Presses and releases one key; refused while the key is held by an owner.
  virtual base::MaybeError Tap(const std::string& key) = 0;
  // Holds a key down on behalf of owner until released.
  virtual base::MaybeError Hold(const std::string& owner, const std::string& key) = 0;
  // Holds a mouse button down on behalf of owner until released.
  virtual base::MaybeError HoldButton(const std::string& owner, const std::string& button) = 0;
  // Moves the pointer to whole screen pixels.
  virtual base::MaybeError MoveTo(int x, int y) = 0;
  // Clicks a button at a position; refused while that button is held.
  virtual base::MaybeError Click(int x, int y, const std::string& button) = 0;
  // Sends a release of a key the user is physically holding.
  virtual base::MaybeError CounterRelease(const std::string& key) = 0;
  // Releases everything held for owner: (keys released, buttons released), in no set order.
  virtual std::pair<std::vector<std::string>, std::vector<std::string>> ReleaseOwner(
      const std::string& owner) = 0;
  // Releases every held key and button of every owner.
  virtual void ReleaseAll() = 0;
  // Releases one key held for owner. The host does not call it.
  virtual base::MaybeError ReleaseKey(const std::string& owner, const std::string& key) = 0;
  // Releases one button held for owner. The host does not call it.
  virtual base::MaybeError ReleaseButton(const std::string& owner, const std::string& button) = 0;
  // What owner holds: (keys, buttons). The host does not call it.
  virtual std::pair<std::vector<std::string>, std::vector<std::string>> HeldBy(
      const std::string& owner) = 0;
  // The record of input the sink produced, for a live keyboard reader. The host does not call it.
  virtual SyntheticLedger* Ledger() = 0;
  // Releases the devices. The host does not call it; the embedder closes its sink itself.
  virtual void Close() = 0;
};

// The user's own keyboard and mouse, as read from the desktop. Names are passed exactly as a
// plugin wrote them.
class KeyState {
 public:
  virtual ~KeyState() = default;
  // The named mouse button is physically down.
  virtual bool Button(const std::string& name) = 0;
  // The named key is physically held.
  virtual bool Down(const std::string& name) = 0;
  // Milliseconds since the user's last input.
  virtual std::int64_t IdleMs() = 0;
  struct Pointer {
    int x = 0, y = 0;
    bool ok = false;
  };
  // The pointer position.
  virtual Pointer Mouse() = 0;
  // True once for each new press of the key; the asking consumes the press.
  virtual bool TakePressed(const std::string& name) = 0;
};

// One request of a plugin to send input (keys.tap, mouse.move, mouse.click, override.begin) and
// what became of it, for an embedder that records every attempt: the host's log shows them only
// rate-limited, and the sink sees only those that reach it.
struct InputAttempt {
  std::string Plugin;  // the requesting plugin's file name
  std::string Call;    // "keys.tap", "mouse.move", "mouse.click" or "override.begin"
  std::string Key;     // keys.tap: the key, lower case; mouse.click: the button
  int X = 0, Y = 0;    // mouse.move, mouse.click: the position; override.begin: the steering one
  // override.begin: what was asked for (Ms before the engine clamps it to a session length).
  std::int64_t Ms = 0;
  std::vector<std::string> Hold, Suppress;
  bool Steer = false;
  std::string Reason;
  // attemptSent, attemptDuplicate, attemptStarted, attemptRefused or attemptFailed.
  std::string Outcome;
  // Why not, as the host's log codes it ("master", "perm", "undeclared", "unknown", "focus",
  // "busy", "cooldown", "nodevice", "keymaster", "keyperm"), or "button" (not a button name),
  // "shape" (an override request that asks for nothing usable), "begin" (the override engine
  // said no), "sink" (the sink refused); empty when it went through.
  std::string Code;
  // The text the plugin got back beside false; empty when it went through.
  std::string Why;
};

inline const std::string attemptSent = "sent";            // handed to the sink, which took it
inline const std::string attemptDuplicate = "duplicate";  // that key was already sent this tick
inline const std::string attemptStarted = "started";      // an override session began
inline const std::string attemptRefused = "refused";      // a check of the host said no
inline const std::string attemptFailed = "failed";        // the sink said no

inline constexpr std::chrono::milliseconds defaultTick{50};
inline constexpr std::chrono::milliseconds defaultBudget{50};

struct Options {
  // The plugin folder; empty: none, and Load loads nothing.
  std::string Dir;
  // The game, read once per tick pass. May be absent: every game value is then unreadable.
  StateSource* State = nullptr;
  // Where synthetic key and mouse input goes. May be absent: every input request is refused.
  // The host's first sink: from construction on it reads the sink through inputSink(), which
  // SetInput changes.
  InputSink* Input = nullptr;
  // The user's keyboard and mouse. May be absent: input.* answers its neutral values.
  plugin::KeyState* KeyState = nullptr;
  // The overlay's screen size in pixels.
  std::function<std::pair<int, int>()> Screen;
  // Whether the in-game map is open; read once per pass.
  std::function<bool()> MapShown;
  // Whether the game window has the desktop focus; read once per pass and by every key and
  // mouse request.
  std::function<bool()> Focused;
  // Every host message: a printf-style format and its values; each text starts "plugins: ".
  std::function<void(const std::string& format, const base::Args& args)> Log;
  // When present, every host message goes here in place of Log, with the file name of the
  // plugin it is about: the one being loaded, ticked, unloaded or switched, whose override
  // session ended, or whose row of the permission summary it is. Empty for a message about no
  // one plugin (the pass, focus, the folder, a master switch).
  std::function<void(const std::string& plugin, const std::string& format, const base::Args& args)>
      LogAbout;
  // Plugin files a built-in feature has replaced: file name -> the feature's name.
  std::map<std::string, std::string> Superseded;
  // World to in-game map.
  Projector Project;
  // World (with height) to the game camera's screen position.
  std::function<Projected(double x, double y, double z)> Camera;
  // Whether the camera projection can be used now.
  std::function<bool()> CameraOK;
  // World to the tactical view.
  Projector TacProject;
  // Whether the tactical view is open; read once per pass.
  std::function<bool()> TacShown;
  // The world radius of the entity list the embedder serves; reported to plugins as is.
  double EntityRadius = 0;
  // The current zone's walkability grid (none when absent) and whether it is usable. Called on
  // every terrain call; the grid is shared, never copied.
  std::function<std::pair<const game::Terrain*, bool>()> Terrain;
  // The length of one game tick; 50 ms when zero or negative.
  base::Duration Tick{0};
  // What all plugins together may use in one pass, and the limit of a file's top level,
  // on_load and on_unload; 50 ms when zero or negative.
  base::Duration Budget{0};
  // The tactical view's screen position back to world.
  Projector TacUnproject;
  // The tactical view's zoom.
  std::function<std::pair<double, bool>()> TacZoom;
  // Map landmarks around the player, given the player's position; called once per pass.
  std::function<std::pair<std::vector<game::Entity>, bool>(float x, float y, bool posOK)> Landmarks;
  struct RoutesAnswer {
    std::vector<game::Route> routes;
    std::string note;  // why there are none, when there are none
    bool ok = false;
  };
  // Routes to show; called once per pass.
  std::function<RoutesAnswer()> Routes;
  // The event history; called on every events call.
  std::function<std::pair<events::EventsSnapshot, bool>()> Events;

  // The clock of game time: now(), the snapshot's uptime, the log limiter, the key and tap
  // cooldowns, the sheet and belt intervals and the override engine. The real monotonic clock
  // when absent.
  base::Clock* GameClock = nullptr;
  // The clock hook budgets are measured on, so that a plugin is stopped on real time even when
  // game time is simulated. The real monotonic clock when absent.
  base::Clock* DeadlineClock = nullptr;
  // When not empty, what every duration measured on the deadline clock prints as in the host's
  // messages: a pass's time and its slowest plugin's in the slow-pass line, and the remaining
  // pass budget in an on_tick time-out. With game time simulated, the rest of the output is
  // then the same from run to run. Empty: the compact unit form.
  std::string MeasuredPlaceholder;
  // When present, called with every input attempt a plugin makes, after its outcome is known,
  // with no host lock held.
  std::function<void(const InputAttempt&)> Attempt;
  // When present, every call into the plugin whose file name is ProfiledFile (its top level and
  // its hooks) is sampled into Profile (sandbox/profile.h); no other plugin's.
  sandbox::sampler* Profile = nullptr;
  std::string ProfiledFile;
};

}  // namespace skylark::plugin
