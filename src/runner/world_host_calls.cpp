// The host's calls of the world: the grants, enabling, settings sections, a reload, the sink.
#include <map>

#include "base/format.h"
#include "plugin/host.h"
#include "runner/world_args.h"
#include "runner/world_calls.h"

namespace larkbench::worldargs {

namespace {

using base::MakeError;

// Only keys, mouse and override are allowed, each a boolean; a grant left out keeps its current
// setting.
MaybeError callGrant(worldCalls& s, const worldCall& c, std::int64_t&,
                     const announceFn& announce) {
  if (MaybeError e = arity(c, 0, 1, 1)) return e;
  const scenarioValue& r = c.args[0];
  if (MaybeError e = record(r, "the grants", {"keys", "mouse", "override"})) return e;
  for (const auto& [k, v] : r.fields) {
    // All the values are checked before announce, so one non-boolean rejects the whole call.
    if (MaybeError e = want(v, K::boolean, k)) return e;
  }
  announce();
  world& w = s.w;
  plugin::Host& host = *w.host;
  // The master switch first, then each running plugin's own.
  if (const scenarioValue* v = r.field("keys")) {
    host.SetAllowKeys(v->b);
    for (const plugin::PluginPtr& p : w.sel.running) host.SetPluginAllowKeys(*p, v->b);
    // The game's flags mirror the grant so that the scripted game sees the same permission the
    // host has.
    w.gameFlags.allowKeys = v->b;
  }
  if (const scenarioValue* v = r.field("mouse")) {
    host.SetAllowMouse(v->b);
    for (const plugin::PluginPtr& p : w.sel.running) host.SetPluginAllowMouse(*p, v->b);
    w.gameFlags.allowMouse = v->b;
  }
  if (const scenarioValue* v = r.field("override")) {
    host.SetAllowOverride(v->b);
    for (const plugin::PluginPtr& p : w.sel.running) host.SetPluginAllowOverride(*p, v->b);
    w.gameFlags.allowOverride = v->b;
  }
  return std::nullopt;
}

// The loaded plugin of that file, or an error.
MaybeError loaded(worldCalls& s, const scenarioValue& v, plugin::PluginPtr& out) {
  if (MaybeError e = want(v, K::text, "the file")) return e;
  // The first loaded plugin whose file equals the text is the one returned.
  for (const plugin::PluginPtr& p : s.w.host->Plugins()) {
    if (p->File == v.text) {
      out = p;
      return std::nullopt;
    }
  }
  return MakeError("no plugin file %q is loaded from the target's folder", v.text);
}

opFn enableCall(bool on) {
  return [on](worldCalls& s, const worldCall& c, std::int64_t&,
              const announceFn& announce) -> MaybeError {
    if (MaybeError e = arity(c, 0, 1, 1)) return e;
    plugin::PluginPtr p;
    if (MaybeError e = loaded(s, c.args[0], p)) return e;
    announce();
    // The plugin is first looked up among the loaded ones, so a file that is not loaded is an
    // error, not a silent no-op.
    s.w.host->SetEnabled(*p, on);
    return MaybeError{};
  };
}

MaybeError callApply(worldCalls& s, const worldCall& c, std::int64_t&,
                     const announceFn& announce) {
  // Two arguments: the plugin's file, then a table of named keys standing for one section of a
  // settings file.
  if (MaybeError e = arity(c, 0, 2, 2)) return e;
  plugin::PluginPtr p;
  if (MaybeError e = loaded(s, c.args[0], p)) return e;
  const scenarioValue& r = c.args[1];
  if (MaybeError e = want(r, K::table, "the section")) return e;
  if (!r.items.empty()) return base::Error("the section takes named keys, not a list");
  std::map<std::string, std::string> kv;
  static const std::set<std::string> keys = {"enabled", "allow_keys", "allow_mouse",
                                             "allow_override"};
  for (const auto& [k, v] : r.fields) {
    // Besides the four fixed keys, any key of the form set.ID is taken: set.volume passes, while
    // "set." alone fails.
    if (!keys.count(k) && !(k.starts_with("set.") && k.size() > 4)) {
      return MakeError("a settings section has no key %q (enabled, allow_keys, allow_mouse, "
                       "allow_override or set.ID)",
                       k);
    }
    if (v.kind != K::text) {
      return MakeError("%s must be a text, as a settings file holds it, not %s", k,
                       kindName(v.kind));
    }
    // Values stay text, as a settings file would hold them, and are handed over for the host to
    // interpret.
    kv[k] = v.text;
  }
  announce();
  // scenarioPath names the scenario as the source of the change.
  s.w.host->applySection(*p, kv, s.scenarioPath);
  return std::nullopt;
}

MaybeError callReload(worldCalls& s, const worldCall& c, std::int64_t&,
                      const announceFn& announce) {
  if (MaybeError e = arity(c, 0, 0, 0)) return e;
  announce();
  // Only marks the reload, which afterCall carries out once the call has returned.
  s.reloadAsked = true;
  return std::nullopt;
}

MaybeError callSink(worldCalls& s, const worldCall& c, std::int64_t&, const announceFn& announce) {
  if (MaybeError e = arity(c, 0, 1, 1)) return e;
  if (MaybeError e = want(c.args[0], K::text, "the state")) return e;
  const std::string& state = c.args[0].text;
  if (state != "ok" && state != "failing" && state != "absent") {
    return MakeError("the state must be ok, failing or absent, not %q", state);
  }
  announce();
  world& w = s.w;
  // failing is set from the state every time, so ok or absent also clears it.
  w.sink.failing = state == "failing";
  const bool absent = state == "absent";
  // Handing the host its own sink again would end its sessions for nothing.
  if (absent != s.sinkAbsent) w.host->SetInput(absent ? nullptr : &w.sink);
  s.sinkAbsent = absent;
  return std::nullopt;
}

}  // namespace

void addHostCalls(std::map<std::string, opFn>& table) {
  // Assigning with [] replaces any entry of the same name already in the table.
  table["host.grant"] = callGrant;
  table["host.disable"] = enableCall(false);
  table["host.enable"] = enableCall(true);
  table["host.apply"] = callApply;
  table["host.reload"] = callReload;
  table["host.sink"] = callSink;
}

}  // namespace larkbench::worldargs
