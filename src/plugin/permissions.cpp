// Enablement and the two layers of input permissions: the host's master switches and each
// plugin's own enabled flag and permissions, with a plain-words log line for every change and
// the release of whatever a plugin holds when it loses the right to hold it.
#include "base/text.h"
#include "plugin/host.h"

namespace skylark::plugin {

bool truthy(const std::string& s) {
  std::string t = base::LowerASCII(base::TrimSpace(s));
  return t == "1" || t == "on" || t == "yes" || t == "true";
}

bool Host::AllowKeys() const {
  std::shared_lock lock(mu);
  return allowKeys;
}
bool Host::AllowMouse() const {
  std::shared_lock lock(mu);
  return allowMouse;
}
bool Host::AllowOverride() const {
  std::shared_lock lock(mu);
  return allowOverride;
}

namespace {
const masterSwitch keysSwitch{
    "plugins: key permission GRANTED at the master switch — plugins with their own permission "
    "ticked can now press keys",
    "plugins: key permission revoked at the master switch", "the master key permission was turned off",
    true};
const masterSwitch mouseSwitch{
    "plugins: mouse permission GRANTED at the master switch — plugins with their own permission "
    "ticked can now move and click the mouse",
    "plugins: mouse permission revoked at the master switch",
    "the master mouse permission was turned off", true};
const masterSwitch overrideSwitch{
    "plugins: override permission GRANTED at the master switch — plugins with their own "
    "permission ticked can now briefly override your input",
    "plugins: override permission revoked at the master switch",
    "the master override switch was turned off", false};
}  // namespace

// Sets one master switch and announces a change; shared by the three setters.
void Host::setMaster(bool Host::*field, bool on, const masterSwitch& sw) {
  bool changed;
  {
    std::unique_lock lock(mu);
    changed = this->*field != on;
    this->*field = on;
    if (changed) dirty = true;
  }
  if (!changed) return;
  if (on) {
    logf(sw.granted);
    return;
  }
  logf(sw.revoked);
  override_->abort(sw.abortReason);
  if (!sw.releaseAll) return;
  if (InputSink* sink = inputSink()) sink->ReleaseAll();
}

void Host::SetAllowKeys(bool on) { setMaster(&Host::allowKeys, on, keysSwitch); }
void Host::SetAllowMouse(bool on) { setMaster(&Host::allowMouse, on, mouseSwitch); }
void Host::SetAllowOverride(bool on) { setMaster(&Host::allowOverride, on, overrideSwitch); }

void Host::SetEnabled(Plugin& p, bool on) {
  logAbout about(p.File);
  if (p.stateOf() == StateSuperseded) {
    if (on) {
      logf("plugins: %s cannot be switched on — the built-in feature replaced it. Delete %s to "
           "clear it from the plugin list.",
           {p.File, p.Path});
    }
    return;
  }
  const bool changed = p.edit([on](Status& s) {
    if (s.Enabled == on) return false;
    s.Enabled = on;
    if (on && s.State == StateDisabled) s.State = StateOK;
    if (!on && s.State == StateOK) s.State = StateDisabled;
    return true;
  });
  if (!changed) return;
  MarkDirty();
  if (on) {
    logf("plugins: %s enabled", {p.File});
    return;
  }
  p.clearDrawing();
  releaseHolds(p, "disabled");
  logf("plugins: %s disabled", {p.File});
}

// Sets one of p's own permissions; false when it already had that value. Marks the host dirty
// on a change. Shared by the three per-plugin setters.
bool Host::setPluginFlag(Plugin& p, bool Status::*flag, bool on) {
  const bool changed = p.edit([flag, on](Status& s) {
    if (s.*flag == on) return false;
    s.*flag = on;
    return true;
  });
  if (changed) MarkDirty();
  return changed;
}

void Host::SetPluginAllowKeys(Plugin& p, bool on) {
  logAbout about(p.File);
  if (!setPluginFlag(p, &Status::AllowKeys, on)) return;
  if (on) {
    logf("plugins: %s key permission GRANTED for %v — it can now press keys in game",
         {p.File, p.Manifest().DeclaredKeys});
    return;
  }
  releaseHolds(p, "key permission revoked");
  logf("plugins: %s key permission revoked", {p.File});
}

void Host::SetPluginAllowMouse(Plugin& p, bool on) {
  logAbout about(p.File);
  if (!setPluginFlag(p, &Status::AllowMouse, on)) return;
  if (on) {
    logf("plugins: %s mouse permission GRANTED — it can now move and click the mouse in game",
         {p.File});
    return;
  }
  releaseHolds(p, "mouse permission revoked");
  logf("plugins: %s mouse permission revoked", {p.File});
}

void Host::SetPluginAllowOverride(Plugin& p, bool on) {
  logAbout about(p.File);
  if (!setPluginFlag(p, &Status::AllowOverride, on)) return;
  if (on) {
    Caps c = p.Caps();
    if (!c.OverrideKeys.empty()) {
      logf("plugins: %s override permission GRANTED — it may hold and suppress %v for up to %dms "
           "at a time, and it also needs its key permission to do so",
           {p.File, c.OverrideKeys, c.OverrideMaxMs});
    } else {
      logf("plugins: %s override permission granted, but it declares no plugin.override — "
           "nothing changes until it does",
           {p.File});
    }
    return;
  }
  override_->abortIfOwner(p.ID, "its override permission was revoked");
  logf("plugins: %s override permission revoked", {p.File});
}

void Host::releaseHolds(Plugin& p, const std::string& why) {
  logAbout about(p.File);
  override_->abortIfOwner(p.ID, why);
  InputSink* sink = inputSink();
  if (!sink) return;
  auto [keys, buttons] = sink->ReleaseOwner(p.ID);
  if (!keys.empty() || !buttons.empty()) {
    logf("plugins: %s %s — released held keys %v, buttons %v", {p.File, why, keys, buttons});
  }
}

void Host::applySection(Plugin& p, const std::map<std::string, std::string>& kv,
                        const std::string& src) {
  logAbout about(p.File);
  Status before = p.Status();
  p.edit([&kv](Status& s) {
    auto it = kv.find("enabled");
    if (it != kv.end() && s.State != StateSuperseded) {
      s.Enabled = truthy(it->second);
      if (s.Enabled && s.State == StateDisabled) s.State = StateOK;
      if (!s.Enabled && s.State == StateOK) s.State = StateDisabled;
    }
    if ((it = kv.find("allow_keys")) != kv.end()) s.AllowKeys = truthy(it->second);
    if ((it = kv.find("allow_mouse")) != kv.end()) s.AllowMouse = truthy(it->second);
    if ((it = kv.find("allow_override")) != kv.end()) s.AllowOverride = truthy(it->second);
  });
  Status after = p.Status();
  if (before.Enabled && !after.Enabled) {
    p.clearDrawing();
    releaseHolds(p, "disabled by a settings file");
  }
  logPermissionChange(p, before, after, src);
  if (p.settings) {
    for (const std::string& problem : p.settings->apply(kv)) {
      logf("plugins: [plugin.%s] %s", {p.ID, problem});
    }
  }
}

void Host::logPermissionChange(Plugin& p, const Status& before, const Status& after,
                               const std::string& src) {
  struct row {
    bool was, now;
    const char* phrase;
  };
  const row rows[] = {{before.AllowKeys, after.AllowKeys, "press keys"},
                      {before.AllowMouse, after.AllowMouse, "move and click the mouse"},
                      {before.AllowOverride, after.AllowOverride, "briefly override your input"}};
  for (const row& r : rows) {
    if (!r.was && r.now) {
      logf("plugins: %s may now %s — GRANTED by %s, not by anything you ticked this run; untick "
           "it on this plugin's own tab of the F11 menu if that is not what you want",
           {p.File, r.phrase, src});
    } else if (r.was && !r.now) {
      logf("plugins: %s may no longer %s — revoked by %s", {p.File, r.phrase, src});
    }
  }
}

void Host::LogPermissionSummary(const std::string& when) {
  bool header = false;
  for (const PluginPtr& p : Plugins()) {
    Status st = p->Status();
    if (st.State == StateFailed) continue;
    if (!header) {
      logf("plugins: permissions %s —", {when});
      header = true;
    }
    Caps c = p->Caps();
    Manifest m = p->Manifest();
    std::string line =
        base::Sprintf("plugins:   %-20s %-28s keys=%v enabled=%v allow_keys=%v", p->File, m.Name,
                      m.DeclaredKeys, st.Enabled, st.AllowKeys);
    if (c.Mouse) line += base::Sprintf(" allow_mouse=%v", st.AllowMouse);
    if (!c.OverrideKeys.empty()) line += base::Sprintf(" allow_override=%v", st.AllowOverride);
    logAbout about(p->File);
    logf("%s", {line});
  }
}

}  // namespace skylark::plugin
