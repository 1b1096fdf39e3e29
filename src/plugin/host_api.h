// What a plugin's side of the host may ask of it: the plugin API functions, the plugin record and
// the override engine reach the host only through this interface, never through Host itself. It
// serves the pass's game snapshot and the embedder's options and clocks, the host's log, the
// master switches and the checks in front of every input request, and the override engine;
// the plugin list, loading, the tick pass and the switches' setters stay the Host's own.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/format.h"
#include "game/snapshot.h"
#include "plugin/input_gate.h"
#include "plugin/options.h"
#include "plugin/snapshots.h"

namespace skylark::plugin {

class Plugin;
class overrideEngine;

class hostApi {
 public:
  // The options with the host's defaults applied.
  virtual const Options& options() const = 0;
  // Game time: now(), uptime, cooldowns, intervals, the limiter and the override engine.
  virtual base::Clock& gameClock() const = 0;
  // Hook budgets alone.
  virtual base::Clock& deadlineClock() const = 0;

  // The current snapshot; all reads within one pass see the same game.
  virtual std::shared_ptr<const game::Snapshot> snapshot() const = 0;
  // The packs of the current snapshot for radius (memoised per snapshot), with EntitiesOK.
  virtual std::pair<PackList, bool> packs(double radius) = 0;
  // The embedder's projections; (0, 0, false) when the option is absent.
  virtual Projected Project(double wx, double wy) const = 0;
  // The tactical view's projection of a world point to the screen.
  virtual Projected Tac(double wx, double wy) const = 0;
  virtual Projected TacUnproject(double sx, double sy) const = 0;

  // A host message: exactly Options.Log with the same format and values.
  virtual void logf(const std::string& format, const base::Args& args = {}) = 0;
  // A host message at most once a second per key.
  virtual void rateLog(const std::string& key, const std::string& format,
                       const base::Args& args = {}) = 0;
  // How a duration measured on the deadline clock shows in a message: rounded to whole
  // milliseconds, or Options.MeasuredPlaceholder when that is set.
  virtual base::Arg measured(base::Duration d) const = 0;
  // Hands an input attempt with its outcome to Options.Attempt, when present.
  virtual void noteAttempt(const InputAttempt& a) const = 0;
  // Settings changed since they were last saved.
  virtual void MarkDirty() = 0;

  // Master switches.
  virtual bool AllowKeys() const = 0;
  virtual bool AllowMouse() const = 0;
  virtual bool AllowOverride() const = 0;
  // The checks in front of a key tap, in order: master switch, own permission, declared keys
  // (without regard to case), the key vocabulary, focus; then the host-wide arbitration of plugin
  // keys (one per tick, pluginTapCooldown apart). key is lower case.
  virtual tapResult mayTap(Plugin& p, const std::string& key) = 0;
  // The checks in front of a mouse move or click: a sink, the declared capability, master
  // switch, own permission, focus.
  virtual checkResult mayMouse(Plugin& p) = 0;
  // The checks in front of an override session: a sink, declared override keys, master switch,
  // own permission, focus.
  virtual checkResult mayOverride(Plugin& p) = 0;
  // What a session that holds or suppresses keys needs beside: both key permission layers.
  virtual checkResult mayOverrideKeys(Plugin& p) = 0;
  // True the first time the plugin with this id moves the mouse, false for the rest of the
  // host's life.
  virtual bool firstMove(const std::string& id) = 0;
  // The user's keyboard and mouse; may be absent.
  virtual KeyState* getKeyState() const = 0;
  // Where synthetic input goes now; may be absent. Read it once per use: another thread may
  // change it between two reads.
  virtual InputSink* inputSink() const = 0;

  // The single override engine.
  virtual overrideEngine& overrides() = 0;
  // The loaded plugin with this id, or nullptr.
  virtual std::shared_ptr<Plugin> ownerPlugin(const std::string& id) const = 0;

 protected:
  hostApi() = default;
  ~hostApi() = default;
  hostApi(const hostApi&) = delete;
  hostApi& operator=(const hostApi&) = delete;
};

}  // namespace skylark::plugin
