// The host's record of one plugin file: identity and manifest, state and permission flags,
// interpreter state, draw buffer and published list, and error history; plus the one way the
// host calls plugin code (callHook, under a time limit), the error folding of fail, publishing
// and closing.
//
// Fields marked "lock" are read and written under mu; fields marked "pass" are touched only by
// code running under the host's runMu.
#pragma once

#include <lua.hpp>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "plugin/draw_op.h"
#include "plugin/settings.h"

namespace skylark::plugin {

class Host;
class Plugin;

// A plugin's state: "", "ok", "disabled", "failed", "auto-disabled" or "superseded".
using State = std::string;
inline const State StateOK = "ok";
inline const State StateDisabled = "disabled";
inline const State StateFailed = "failed";
inline const State StateAutoDisabled = "auto-disabled";
inline const State StateSuperseded = "superseded";

// A host fault caught around a call into plugin code is reported with its message, a line break
// and a trace that begins with this heading; the error counted for the plugin stops before it.
inline constexpr const char* faultTraceHeading = "fault trace:";
std::string faultTrace();

// A plugin with errorBudget or more errors since its last load is switched off.
inline constexpr int errorBudget = 5;

// Declared capabilities.
struct Caps {
  bool Mouse = false;
  std::vector<std::string> OverrideKeys;  // lower case
  int OverrideMaxMs = 0;                  // 0: no override declared
};

// A consistent copy of a plugin's state and counters.
struct Status {
  plugin::State State;
  bool Enabled = false;
  bool AllowKeys = false, AllowMouse = false, AllowOverride = false;
  std::string Err;
  int Errors = 0;
  int Timeouts = 0;
  base::Duration LastTick{0};
  int OpCount = 0;
};

// An API function as installed into a plugin's state: it reads its arguments from L and pushes
// its results, returning how many.
using ApiFn = std::function<int(lua_State* L, Plugin& p)>;

class Plugin {
 public:
  Plugin(Host& host, std::string id, std::string file, std::string path);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const std::string ID;
  const std::string File;
  const std::string Path;

  std::tuple<std::string, std::string, std::string, std::vector<std::string>> Manifest() const;
  plugin::Caps Caps() const;
  plugin::Status Status() const;
  std::vector<DrawOp> Ops() const;
  std::vector<Setting> Settings() const;
  Value SettingValue(const std::string& id) const;

  std::string Name() const;
  std::string Err() const;
  base::Duration LastTick() const;

  // Calls the global function `name` with args under budget. No interpreter or no such function
  // is success.
  base::MaybeError callHook(const char* name, base::Duration budget,
                            std::initializer_list<double> args);
  void setState(const plugin::State& s);
  void setErr(const std::string& s);
  plugin::State stateOf() const;
  bool enabledNow() const;
  // Counts an on_tick error; returns the line to log, or nothing for a repeat.
  std::optional<std::string> fail(const base::Error& err);
  bool overBudget() const;
  void publish();
  void clearDrawing();
  void close(base::Duration budget);

  Host& host() { return host_; }

  // lock
  mutable std::mutex mu;
  std::string name, Author, Version;
  std::vector<std::string> DeclaredKeys;
  plugin::Caps caps;
  plugin::State state;
  bool Enabled = false;
  bool AllowKeys = false, AllowMouse = false, AllowOverride = false;
  std::string err;
  int Errors = 0;
  int Timeouts = 0;
  base::Duration lastTick{0};
  int OpCount = 0;
  std::vector<DrawOp> front;
  std::vector<DrawOp> frontHUD;
  std::optional<base::TimePoint> published;

  // own lock; shared with the next instance on a reload
  std::shared_ptr<settingsStore> settings;

  // pass
  lua_State* L = nullptr;
  buffer buf;
  DrawOp drawScratch;  // the op a drawing call fills before the buffer copies it
  std::string lastErr;
  int errRepeat = 0;
  // The functions installed into L; the state's closures point at them, so they live until the
  // state is closed.
  std::vector<std::unique_ptr<ApiFn>> apiFns;

  // Closes the interpreter (if any) without running a hook.
  void closeState();

 private:
  Host& host_;
};

}  // namespace skylark::plugin
