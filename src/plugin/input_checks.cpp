// The host's checks in front of every input request a plugin makes (a key tap, a mouse move or
// click, an override session and its keys) and the host-wide arbitration of plugin keys. The
// API functions that ask them live in api_input, api_mouse and api_override.
#include "base/unicode.h"
#include "plugin/host.h"

#include "base/format.h"
#include "base/text.h"
#include "inject/keys.h"

namespace skylark::plugin {

tapResult Host::mayTap(Plugin& p, const std::string& key) {
  const Manifest m = p.Manifest();
  if (!AllowKeys()) {
    return {tapRefuse, "master",
            "the master switch \"Plugins may press keys\" is off (Plugins tab of the F11 menu, at "
            "the top)"};
  }
  if (!p.Status().AllowKeys) {
    return {tapRefuse, "perm",
            base::Sprintf("this plugin's own permission is off — tick \"May press keys\" on the %s "
                          "tab of the F11 menu",
                          m.Name)};
  }
  bool isDeclared = false;
  for (const std::string& k : m.DeclaredKeys) isDeclared = isDeclared || base::EqualFold(k, key);
  if (!isDeclared) {
    return {tapRefuse, "undeclared",
            base::Sprintf("%q is not in this plugin's declared keys {%s}; add it to plugin.keys "
                          "and reload",
                          key, base::Join(m.DeclaredKeys, ", "))};
  }
  if (!inject::KeyCode(key).second) {
    return {tapRefuse, "unknown",
            base::Sprintf("%q is not a key skylark can send; keys.known() lists every key it can",
                          key)};
  }
  if (opt.Focused && !opt.Focused()) {
    return {tapRefuse, "focus",
            "Path of Exile 2 does not have focus — keys are only sent into the focused game, never "
            "another window"};
  }
  return claimKey(p, key);
}

tapResult Host::claimKey(Plugin& p, const std::string& key) {
  return gate.claim(key, p.Name(), gameClock().Now());
}

checkResult Host::mayMouse(Plugin& p) {
  if (!inputSink()) {
    return {false, "nodevice", "this build has no virtual pointer, so the mouse cannot be moved"};
  }
  if (!p.Caps().Mouse) {
    return {false, "undeclared",
            "this plugin does not declare plugin.mouse = true; declare it and reload"};
  }
  if (!AllowMouse()) {
    return {false, "master",
            "the master switch \"Plugins may move the mouse\" is off (Plugins tab of the F11 "
            "menu, at the top)"};
  }
  if (!p.Status().AllowMouse) {
    return {false, "perm",
            base::Sprintf("this plugin's own mouse permission is off — tick \"May move the mouse\" "
                          "on the %s tab of the F11 menu",
                          p.Name())};
  }
  if (opt.Focused && !opt.Focused()) {
    return {false, "focus",
            "Path of Exile 2 does not have focus — the mouse is only moved inside the focused "
            "game, never another window"};
  }
  return {};
}

checkResult Host::mayOverride(Plugin& p) {
  if (!inputSink()) {
    return {false, "nodevice", "this build has no virtual input devices, so nothing can be overridden"};
  }
  if (p.Caps().OverrideKeys.empty()) {
    return {false, "undeclared",
            "this plugin does not declare plugin.override = { keys = {...}, max_ms = ... }; "
            "declare it and reload"};
  }
  if (!AllowOverride()) {
    return {false, "master",
            "the master switch \"Plugins may override my input\" is off (Plugins tab of the F11 "
            "menu, at the top)"};
  }
  if (!p.Status().AllowOverride) {
    return {false, "perm",
            base::Sprintf("this plugin's own override permission is off — tick \"May override my "
                          "input\" on the %s tab of the F11 menu",
                          p.Name())};
  }
  if (opt.Focused && !opt.Focused()) {
    return {false, "focus",
            "Path of Exile 2 does not have focus — input is only overridden inside the focused "
            "game"};
  }
  return {};
}

checkResult Host::mayOverrideKeys(Plugin& p) {
  if (!AllowKeys()) {
    return {false, "keymaster",
            "the master switch \"Plugins may press keys\" is off (Plugins tab of the F11 menu, at "
            "the top)"};
  }
  if (!p.Status().AllowKeys) {
    return {false, "keyperm",
            base::Sprintf("this plugin's own key permission is off — tick \"May press keys\" on "
                          "the %s tab of the F11 menu",
                          p.Name())};
  }
  return {};
}

}  // namespace skylark::plugin
