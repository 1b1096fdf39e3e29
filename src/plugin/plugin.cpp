#include "plugin/plugin.h"

#include <ostream>

#include "base/duration.h"
#include "base/format.h"
#include "plugin/host_api.h"
#include "sandbox/sandbox.h"

namespace skylark::plugin {

const std::string& State::text() const {
  // In the order of Kind.
  static const std::string texts[] = {"", "ok", "disabled", "failed", "auto-disabled",
                                      "superseded"};
  return texts[static_cast<std::size_t>(kind_)];
}

std::ostream& operator<<(std::ostream& os, State s) { return os << s.text(); }

Plugin::Plugin(hostApi& host, base::Clock& gameClock, base::Clock& deadlineClock, std::string id,
               std::string file, std::string path)
    : ID(std::move(id)),
      File(std::move(file)),
      Path(std::move(path)),
      host_(host),
      gameClock(gameClock),
      deadlineClock(deadlineClock) {
  // Until the manifest is read the display name is its fallback, the file name, so lines a
  // plugin logs from its top level already name it.
  man.Name = File;
}

Plugin::~Plugin() { closeState(); }

void Plugin::closeState() {
  if (L) {
    sandbox::closeLState(L);
    L = nullptr;
  }
}

plugin::Manifest Plugin::Manifest() const {
  std::lock_guard<std::mutex> lock(mu);
  return man;
}

plugin::Caps Plugin::Caps() const {
  std::lock_guard<std::mutex> lock(mu);
  return caps;
}

plugin::Status Plugin::Status() const {
  std::lock_guard<std::mutex> lock(mu);
  return st;
}

void Plugin::setManifest(plugin::Manifest m, plugin::Caps c) {
  std::lock_guard<std::mutex> lock(mu);
  man = std::move(m);
  caps = std::move(c);
}

std::vector<draw::DrawOp> Plugin::Ops() const {
  std::lock_guard<std::mutex> lock(mu);
  return front;
}

std::vector<Setting> Plugin::Settings() const {
  return settings ? settings->declarations() : std::vector<Setting>{};
}

Value Plugin::SettingValue(const std::string& id) const {
  return settings ? settings->get(id).first : Value{};
}

std::string Plugin::Name() const {
  std::lock_guard<std::mutex> lock(mu);
  return man.Name;
}

std::string Plugin::Err() const {
  std::lock_guard<std::mutex> lock(mu);
  return st.Err;
}

base::Duration Plugin::LastTick() const {
  std::lock_guard<std::mutex> lock(mu);
  return st.LastTick;
}

base::MaybeError Plugin::callHook(const char* hook, base::Duration budget,
                                  std::initializer_list<double> args, const hookCall& how) {
  if (!L) return std::nullopt;
  // A call outside a pass is a pass of its own: one reading as it starts, one as it returns.
  std::optional<passClock> own;
  passClock& clock = how.clock ? *how.clock : own.emplace(deadlineClock, gameClock);
  const base::TimePoint start = clock.last();
  auto ended = [&] { return clock.read() - start; };
  bool found = false;
  sandbox::callResult r;
  try {
    // The hook is looked up raw: a metatable the plugin put on its globals must not run here.
    r = sandbox::callGlobal(L, hook, args.begin(), static_cast<int>(args.size()), start, budget,
                            found);
  } catch (const std::exception& e) {
    lua_settop(L, 0);
    const base::Duration elapsed = ended();
    edit([&](plugin::Status& s) { s.LastTick = elapsed; });
    return base::MakeError("panic in %s: %v\n%s", hook, e.what(), faultTrace());
  }
  if (!found && r.status == 0) {
    ended();
    return std::nullopt;
  }
  const base::Duration elapsed = ended();
  edit([&](plugin::Status& s) {
    s.LastTick = elapsed;
    if (r.status != 0 && r.timedOut) ++s.Timeouts;
  });
  if (r.status == 0) return std::nullopt;
  if (r.timedOut) {
    return base::MakeError(
        "%s ran longer than its %s budget and was stopped for this tick (the overlay keeps "
        "running; repeated errors switch the plugin off)",
        hook,
        how.shown == budgetShown::measured
            ? host_.measured(budget)
            : base::Arg(base::RoundDuration(budget, std::chrono::milliseconds(1))));
  }
  return base::Error(r.message);
}

void Plugin::setState(const plugin::State& s) {
  edit([&](plugin::Status& status) { status.State = s; });
}

void Plugin::setErr(const std::string& s) {
  edit([&](plugin::Status& status) { status.Err = s; });
}

plugin::State Plugin::stateOf() const {
  std::lock_guard<std::mutex> lock(mu);
  return st.State;
}

bool Plugin::enabledNow() const {
  std::lock_guard<std::mutex> lock(mu);
  return st.Enabled;
}

std::optional<std::string> Plugin::fail(const base::Error& e) {
  // A host fault's message carries a trace after a line break; only the first part is the
  // error a plugin author needs to see each tick.
  std::string text = e.Message();
  auto at = text.find(std::string("\n") + faultTraceHeading);
  if (at != std::string::npos) text.resize(at);
  edit([&](plugin::Status& s) {
    ++s.Errors;
    s.Err = text;
  });
  if (text == lastErr) {
    ++errRepeat;
    return std::nullopt;
  }
  lastErr = text;
  errRepeat = 1;
  return base::Sprintf("%s: %s", File, text);
}

void Plugin::clearRepeat() {
  lastErr.clear();
  errRepeat = 0;
}

bool Plugin::overBudget() const {
  std::lock_guard<std::mutex> lock(mu);
  return st.Errors >= errorBudget;
}

void Plugin::publish(const passClock& pass) {
  // Under the one lock with the published list, so a reader sees the list and its count agree.
  edit([&](plugin::Status& s) {
    if (buf.poisoned) return;
    // The buffer's slots become the front list and the old front list's slots are recorded into
    // next: no op is copied.
    buf.handOver(front);
    published = pass.gameNow();
    s.OpCount = static_cast<int>(front.size());
  });
}

void Plugin::clearDrawing() {
  std::lock_guard<std::mutex> lock(mu);
  front.clear();
  published.reset();
}

void Plugin::close(base::Duration budget) {
  if (!L) return;
  callHook("on_unload", budget, {});
  closeState();
  clearDrawing();
}

}  // namespace skylark::plugin

namespace skylark::plugin {

std::string faultTrace() {
  return std::string(faultTraceHeading) +
         " the fault escaped the interpreter's protected call, so no Lua position is known";
}

}  // namespace skylark::plugin
