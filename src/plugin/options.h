// How an embedder describes its world to the plugin host: the Options record of callbacks and
// settings, and the three interfaces through which the host reaches the game (StateSource), the
// synthetic input devices (InputSink) and the user's own keyboard and mouse (KeyState).
//
// Every callback may be absent; the host then treats the answer as no (false, none, not ok).
// The embedder owns everything it passes here and keeps it alive until the host is closed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/format.h"
#include "game/records.h"
#include "plugin/events.h"

namespace skylark::plugin {


// World position to screen position, with ok false (and 0, 0) when it cannot be projected now.
struct Projected {
  double x = 0, y = 0;
  bool ok = false;
};
using Projector = std::function<Projected(double x, double y)>;

// The game as the host sees it. Called only from the tick pass, each at most once per pass.
class StateSource {
 public:
  virtual ~StateSource() = default;
  virtual bool OK() = 0;
  virtual std::uint64_t AreaID() = 0;  // 0: unknown
  virtual std::pair<game::Vitals, bool> Vitals(const game::Resource& resource) = 0;
  struct Pos {
    float x = 0, y = 0;
    bool ok = false;
  };
  virtual Pos PlayerPos() = 0;
  virtual std::pair<std::vector<game::Entity>, bool> Entities() = 0;
  virtual std::pair<game::Progress, bool> Progress() = 0;
  virtual std::pair<std::vector<game::Buff>, bool> Buffs() = 0;
  virtual std::pair<game::PlayerStats, bool> Stats() = 0;
  // (open, ok): ok false means the panel state is unknown.
  virtual std::pair<bool, bool> PanelOpen() = 0;
  // The belt; an error means unreadable.
  virtual std::pair<std::vector<game::Flask>, base::MaybeError> Flasks() = 0;
};

class SyntheticLedger;  // the record of input the overlay itself produced (runner side)

// Where synthetic input goes. An owner is a plugin id.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual base::MaybeError Tap(const std::string& key) = 0;
  virtual base::MaybeError Hold(const std::string& owner, const std::string& key) = 0;
  virtual base::MaybeError HoldButton(const std::string& owner, const std::string& button) = 0;
  virtual base::MaybeError MoveTo(int x, int y) = 0;
  virtual base::MaybeError Click(int x, int y, const std::string& button) = 0;
  virtual base::MaybeError CounterRelease(const std::string& key) = 0;
  // Releases everything held for owner: (keys released, buttons released).
  virtual std::pair<std::vector<std::string>, std::vector<std::string>> ReleaseOwner(
      const std::string& owner) = 0;
  virtual void ReleaseAll() = 0;
  virtual base::MaybeError ReleaseKey(const std::string& owner, const std::string& key) = 0;
  virtual base::MaybeError ReleaseButton(const std::string& owner, const std::string& button) = 0;
  virtual std::pair<std::vector<std::string>, std::vector<std::string>> HeldBy(
      const std::string& owner) = 0;
  virtual SyntheticLedger* Ledger() = 0;
  virtual void Close() = 0;
};

// The user's own keyboard and mouse, as read from the desktop.
class KeyState {
 public:
  virtual ~KeyState() = default;
  virtual bool Button(const std::string& name) = 0;
  virtual bool Down(const std::string& name) = 0;
  virtual std::int64_t IdleMs() = 0;
  struct Pointer {
    int x = 0, y = 0;
    bool ok = false;
  };
  virtual Pointer Mouse() = 0;
  // True once for each new press of the key; the asking consumes the press.
  virtual bool TakePressed(const std::string& name) = 0;
};

inline constexpr std::chrono::milliseconds defaultTick{50};
inline constexpr std::chrono::milliseconds defaultBudget{50};

struct Options {
  std::string Dir;                   // the plugin folder; empty: none
  StateSource* State = nullptr;         // may be absent
  InputSink* Input = nullptr;           // may be absent
  plugin::KeyState* KeyState = nullptr;  // may be absent
  std::function<std::pair<int, int>()> Screen;
  std::function<bool()> MapShown;
  std::function<bool()> Focused;
  // Every host message: a printf-style format and its values.
  std::function<void(const std::string& format, const base::Args& args)> Log;
  std::map<std::string, std::string> Superseded;  // plugin file -> built-in feature
  Projector Project;
  std::function<Projected(double x, double y, double z)> Camera;
  std::function<bool()> CameraOK;
  Projector TacProject;
  std::function<bool()> TacShown;
  double EntityRadius = 0;
  // The current zone's walkability grid (none when absent) and whether it is usable.
  std::function<std::pair<const game::Terrain*, bool>()> Terrain;
  base::Duration Tick{0};
  base::Duration Budget{0};
  Projector TacUnproject;
  std::function<std::pair<double, bool>()> TacZoom;
  std::function<std::pair<std::vector<game::Entity>, bool>(float x, float y, bool posOK)> Landmarks;
  struct RoutesAnswer {
    std::vector<game::Route> routes;
    std::string note;
    bool ok = false;
  };
  std::function<RoutesAnswer()> Routes;
  std::function<std::pair<EventsSnapshot, bool>()> Events;

  // The clock the host reads; the real one when absent.
  base::Clock* Clock = nullptr;
};

}  // namespace skylark::plugin
