// The host's record of one plugin file: identity and manifest, state and permission flags,
// interpreter state, draw buffer and published list, and error history; plus the one way the
// host calls plugin code (callHook, under a time limit), the error folding of fail, publishing
// and closing.
//
// What other threads may read while the plugin runs (its manifest, capabilities, Status and
// published list) sits behind the plugin's own lock and is handed out as copies. Everything
// marked "pass" is touched only by code running under the host's runMu, so it needs no lock.
#pragma once

#include <lua.hpp>

#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "draw/draw_op.h"
#include "plugin/pass_clock.h"
#include "plugin/settings.h"

namespace skylark::plugin {

class hostApi;

// A plugin's state: one of a closed set, so a misspelt state cannot compile. It reads as its
// text ("", "ok", "disabled", "failed", "auto-disabled" or "superseded") wherever it is
// printed, from the one table in plugin.cpp.
class State {
 public:
  enum class Kind : unsigned char { loading, ok, disabled, failed, autoDisabled, superseded };
  constexpr State() = default;
  constexpr State(Kind k) : kind_(k) {}  // NOLINT: a Kind is a State
  constexpr Kind kind() const { return kind_; }
  // The state's text; empty while loading.
  const std::string& text() const;
  operator const std::string&() const { return text(); }  // NOLINT: printed as its text
  friend constexpr bool operator==(State a, State b) { return a.kind_ == b.kind_; }
  friend constexpr bool operator!=(State a, State b) { return a.kind_ != b.kind_; }
  friend std::ostream& operator<<(std::ostream& os, State s);  // plugin.cpp, beside <ostream>
  // Joins a text as the text it reads as (a name built from a state).
  friend std::string operator+(State s, const char* tail) { return s.text() + tail; }

 private:
  Kind kind_ = Kind::loading;
};
inline constexpr State StateOK = State::Kind::ok;
inline constexpr State StateDisabled = State::Kind::disabled;
inline constexpr State StateFailed = State::Kind::failed;
inline constexpr State StateAutoDisabled = State::Kind::autoDisabled;
inline constexpr State StateSuperseded = State::Kind::superseded;

// A host fault caught around a call into plugin code is reported with its message, a line break
// and a trace that begins with this heading; the error counted for the plugin stops before it.
inline constexpr const char* faultTraceHeading = "fault trace:";
std::string faultTrace();

// A plugin with errorBudget or more errors since its last load is switched off.
inline constexpr int errorBudget = 5;

// The keys a plugin may press when its manifest declares none.
inline const std::vector<std::string> defaultDeclaredKeys = {"1", "2", "3", "4", "5"};

// What the manifest says about the plugin.
struct Manifest {
  std::string Name;  // the display name; the file name when the manifest gives none
  std::string Author;
  std::string Version;
  std::vector<std::string> DeclaredKeys = defaultDeclaredKeys;  // keys it may press
};

// Declared capabilities.
struct Caps {
  bool Mouse = false;
  std::vector<std::string> OverrideKeys;  // lower case
  int OverrideMaxMs = 0;                  // 0: no override declared
};

// The plugin's state, switches and counters: kept once, under the plugin's lock, and handed
// out as a consistent copy.
struct Status {
  plugin::State State;
  bool Enabled = false;
  bool AllowKeys = false, AllowMouse = false, AllowOverride = false;
  std::string Err;  // the last error; not cleared by later successes
  int Errors = 0;   // errors since the last load
  int Timeouts = 0;
  int Overdraws = 0;           // ticks whose drawing passed draw::maxOps since the last load
  base::Duration LastTick{0};  // wall time of the last hook call, any hook
  int OpCount = 0;             // ops in the last published list
};

class Plugin;
using PluginPtr = std::shared_ptr<Plugin>;

class Plugin {
 public:
  // A record for the file at path. gameClock stamps publications; deadlineClock measures hook
  // calls and their budgets.
  Plugin(hostApi& host, base::Clock& gameClock, base::Clock& deadlineClock, std::string id,
         std::string file, std::string path);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const std::string ID;
  const std::string File;  // the file name, used in every log line about the plugin
  const std::string Path;  // folder and file name

  // Copies taken under the lock.
  plugin::Manifest Manifest() const;
  plugin::Caps Caps() const;
  plugin::Status Status() const;
  std::string Name() const;
  std::string Err() const;
  base::Duration LastTick() const;
  // The ops published on the last successful tick.
  std::vector<draw::DrawOp> Ops() const;
  // Calls f with the published list under the lock, for a reader that must not copy it (a
  // renderer). f must not call back into the plugin.
  template <class F>
  void withPublished(F&& f) const {
    std::lock_guard<std::mutex> lock(mu);
    f(front);
  }
  // The declared settings in manifest order, and the current value of one (an empty Value when
  // id is not declared). Copies, of a bounded size: the manifest reader keeps a plugin's
  // declarations within maxSettingsBytes (api_settings.h).
  std::vector<Setting> Settings() const;
  Value SettingValue(const std::string& id) const;

  // Runs f(Status&) under the lock and returns its result: the one way to read and change the
  // state, switches and counters together. f must not call back into the plugin.
  template <class F>
  decltype(auto) edit(F&& f) {
    std::lock_guard<std::mutex> lock(mu);
    return f(st);
  }
  // Stores what readManifest found, all together.
  void setManifest(plugin::Manifest m, plugin::Caps c);

  // Calls the global function `name` with args under budget. No interpreter or no such function
  // is success. No lock is held while plugin code runs. how says which clock the budget counts
  // on and how a time-out names it.
  base::MaybeError callHook(const char* name, base::Duration budget,
                            std::initializer_list<double> args, const hookCall& how = {});
  // Shorthands of edit for one field: loading and the pass set the state, loading the error
  // text; enabledNow is the Enabled flag loading picks the state by.
  void setState(const plugin::State& s);
  void setErr(const std::string& s);
  plugin::State stateOf() const;
  bool enabledNow() const;
  // Counts an on_tick error; returns the line to log, or nothing for a repeat of the last one.
  std::optional<std::string> fail(const base::Error& err);
  // A successful on_tick: the next error is logged whatever it is.
  void clearRepeat();
  bool overBudget() const;
  // Publishes the buffer's ops, unless the hook that recorded them failed, stamped with the game
  // time of pass.
  void publish(const passClock& pass);
  void clearDrawing();
  // Runs on_unload within budget (its error is ignored), closes the interpreter, clears the
  // drawing.
  void close(base::Duration budget);
  // Closes the interpreter (if any) without running a hook.
  void closeState();

  // What the plugin's API functions may ask of the host.
  hostApi& host() const { return host_; }

  // pass
  lua_State* L = nullptr;
  draw::buffer buf;
  draw::DrawOp drawScratch;  // where a drawing call reads its arguments when the buffer is full

  // Declarations and values; its own lock. Shared with the next instance on a reload.
  std::shared_ptr<settingsStore> settings;

 private:
  hostApi& host_;
  base::Clock& gameClock;
  base::Clock& deadlineClock;

  mutable std::mutex mu;
  plugin::Status st;
  plugin::Manifest man;
  plugin::Caps caps;
  std::vector<draw::DrawOp> front;
  // The HUD layer of the live overlay's renderer, which draws it; nothing here fills it.
  std::vector<draw::DrawOp> frontHUD;
  // When front was last published (none once cleared): the live overlay's renderer reads it to
  // tell stale drawing; nothing here reads it.
  std::optional<base::TimePoint> published;

  // pass
  std::string lastErr;  // the previous on_tick error, read by fail to fold repeats
  // How many times in a row lastErr has occurred: for the live overlay's plugin list to show how
  // often an error repeats; nothing here reads it.
  int errRepeat = 0;
};

}  // namespace skylark::plugin
