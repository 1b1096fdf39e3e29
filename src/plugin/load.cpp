// Plugin discovery and loading: listing the folder, ids, the manifest, and running each file's
// top level and on_load under the budget.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <utf8proc.h>

#include "base/file.h"
#include "base/saturate.h"
#include "base/text.h"
#include "base/unicode.h"
#include "plugin/api_settings.h"
#include "plugin/host.h"
#include "plugin/install.h"
#include "plugin/limits.h"
#include "plugin/lua_read.h"
#include "sandbox/profile.h"
#include "sandbox/sandbox.h"

namespace skylark::plugin {

std::vector<std::string> listLua(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return out;
  for (const fs::directory_entry& e : it) {
    std::error_code dec;
    if (e.is_directory(dec)) continue;
    std::string name = e.path().filename().string();
    if (name.size() < 4) continue;
    if (base::LowerASCII(name.substr(name.size() - 4)) != ".lua") continue;
    out.push_back((fs::path(dir) / name).lexically_normal().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string idFor(const std::string& path) {
  std::string base(base::AfterLast(path, '/'));
  auto dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  std::string id;
  const auto* s = reinterpret_cast<const utf8proc_uint8_t*>(base.data());
  utf8proc_ssize_t n = static_cast<utf8proc_ssize_t>(base.size());
  for (utf8proc_ssize_t i = 0; i < n;) {
    unsigned char c = base[i];
    if (c < 0x80) {
      char l = static_cast<char>(std::tolower(c));
      bool keep = (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '-' || l == '_';
      id.push_back(keep ? l : '_');
      ++i;
      continue;
    }
    // Any other character, whatever its encoded length, becomes one "_"; a byte that is not
    // valid UTF-8 counts as one character.
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t len = utf8proc_iterate(s + i, n - i, &cp);
    id.push_back('_');
    i += len > 0 ? len : 1;
  }
  return id;
}

void Host::load() {
  if (opt.Dir.empty()) {
    logf("plugins: no plugin folder; nothing loaded");
    return;
  }
  const std::map<std::string, PluginPtr> previous = unloadAll();
  std::vector<std::string> paths = listLua(opt.Dir);
  if (paths.empty()) {
    logf("plugins: %s contains no .lua files — drop one in and press \"Reload all\" on the "
         "Plugins tab; PLUGINS.md shows how to write one",
         {opt.Dir});
    return;
  }
  int loaded = 0, failed = 0, superseded = 0;
  for (const std::string& path : paths) {
    switch (loadPath(path, previous)) {
      case loadOutcome::loaded: ++loaded; break;
      case loadOutcome::failed: ++failed; break;
      case loadOutcome::superseded: ++superseded; break;
    }
  }
  if (superseded == 0) {
    logf("plugins: %d loaded, %d failed, from %s", {loaded, failed, opt.Dir});
  } else {
    logf("plugins: %d loaded, %d failed, %d superseded by built-in features, from %s",
         {loaded, failed, superseded, opt.Dir});
  }
  LogPermissionSummary("as loaded, before any settings file is read");
}

std::map<std::string, PluginPtr> Host::unloadAll() {
  std::vector<PluginPtr> list;
  std::map<std::string, PluginPtr> previous;
  {
    std::unique_lock lock(mu);
    previous = std::move(byID);
    list = std::move(plugins);
    plugins.clear();
    byID.clear();
  }
  for (const PluginPtr& p : list) unload(*p, "unloading");
  return previous;
}

Host::loadOutcome Host::loadPath(const std::string& path,
                                 const std::map<std::string, PluginPtr>& previous) {
  const std::string file(base::AfterLast(path, '/'));
  logAbout about(file);
  const std::string id = idFor(path);
  if (idTaken(id)) {
    logf("plugins: %s refused — its id %q is already taken by another file. Two plugins with "
         "the same name would share one settings section and overwrite each other.",
         {path, id});
    return loadOutcome::failed;
  }
  auto p = std::make_shared<Plugin>(*this, gameClock(), deadlineClock(), id, file, path);
  p->settings = std::make_shared<settingsStore>();
  auto was = previous.find(id);
  if (was != previous.end()) {
    carryOver(*was->second, *p);
  } else if (std::optional<section> s = takeOrphan(id)) {
    applySection(*p, *s, "the main config");
  }
  loadOutcome outcome = loadOutcome::loaded;
  auto sup = opt.Superseded.find(file);
  if (sup != opt.Superseded.end()) {
    supersede(*p, sup->second);
    outcome = loadOutcome::superseded;
  } else if (base::MaybeError err = loadOne(*p)) {
    p->setState(StateFailed);
    p->setErr(err->Message());
    logf("plugins: %s FAILED to load: %v", {file, *err});
    outcome = loadOutcome::failed;
  }
  std::unique_lock lock(mu);
  plugins.push_back(p);
  byID[id] = p;
  return outcome;
}

bool Host::idTaken(const std::string& id) const {
  std::shared_lock lock(mu);
  return byID.count(id) > 0;
}

void Host::carryOver(const Plugin& from, Plugin& to) {
  const Status old = from.Status();
  to.edit([&](Status& s) {
    s.Enabled = old.Enabled;
    s.AllowKeys = old.AllowKeys;
    s.AllowMouse = old.AllowMouse;
    s.AllowOverride = old.AllowOverride;
  });
  to.settings = from.settings;
}

std::optional<Host::section> Host::takeOrphan(const std::string& id) {
  std::unique_lock lock(mu);
  auto o = orphans.find(id);
  if (o == orphans.end()) return std::nullopt;
  section s = std::move(o->second);
  orphans.erase(o);
  return s;
}

void Host::supersede(Plugin& p, const std::string& feature) {
  p.edit([](Status& s) { s.Enabled = false; });
  p.setState(StateSuperseded);
  p.setErr("superseded by the built-in " + feature);
  logf("plugins: %s is superseded by the built-in %s and was NOT loaded — the built-in "
       "feature does this now, with its own tab. Delete %s to clear this message; your "
       "settings for it have already moved into the main config.",
       {p.File, feature, p.Path});
}

namespace {

// Reads a plugin file whole: only a regular file (after links are followed), of at most
// maxPluginFileBytes.
base::MaybeError readPluginFile(const Plugin& p, std::string& out) {
  base::RegularFile f;
  if (base::MaybeError e = f.Open(p.Path, p.File)) {
    if (f.NotRegular()) {
      return base::Error(e->Message() + "; plugins are loaded from regular files only");
    }
    return e;
  }
  return f.ReadAll(out, maxPluginFileBytes, "a plugin file");
}

// Closes a plugin's interpreter state when loading leaves early: loadOne keeps the state only
// when every step succeeded.
class closeUnlessKept {
 public:
  explicit closeUnlessKept(Plugin& p) : p(p) {}
  ~closeUnlessKept() {
    if (!kept) p.closeState();
  }
  closeUnlessKept(const closeUnlessKept&) = delete;
  closeUnlessKept& operator=(const closeUnlessKept&) = delete;
  void keep() { kept = true; }

 private:
  Plugin& p;
  bool kept = false;
};

}  // namespace

base::MaybeError Host::loadOne(Plugin& p) {
  std::string src;
  if (base::MaybeError e = readPluginFile(p, src)) return e;

  lua_State* L = sandbox::newLState(deadlineClock());
  if (!L) return base::Error("could not create a Lua state");
  p.L = L;
  if (opt.Profile && p.File == opt.ProfiledFile) sandbox::sampleCalls(L, opt.Profile);
  closeUnlessKept state(p);
  p.edit([](Status& s) {
    s.Errors = 0;
    s.Timeouts = 0;
    s.Overdraws = 0;
    s.Err.clear();
  });
  p.clearRepeat();
  // Host-side Lua work runs protected: a fault there is this plugin's load error.
  auto hostFault = [](const base::Error& e) {
    return base::MakeError("panic while running the file: %v\n%s", e, faultTrace());
  };
  if (base::MaybeError e = sandbox::hostCall(L, [&](lua_State*) { install(p); })) {
    return hostFault(*e);
  }

  // Text only: a precompiled bytecode chunk is not checked by the interpreter and could reach
  // memory outside the sandbox.
  if (!src.empty() && src[0] == '\x1b') {
    return base::MakeError("%s is precompiled bytecode; plugins are loaded from Lua source text only",
                           p.File);
  }
  if (base::MaybeError e = sandbox::compile(L, src, "@" + p.File)) return e;
  src = std::string();  // the source is not needed while the plugin runs
  if (base::MaybeError e = runProtected(p, 0)) return e;
  if (base::MaybeError e = sandbox::hostCall(L, [&](lua_State*) { readManifest(p); })) {
    return hostFault(*e);
  }
  if (base::MaybeError e = p.callHook("on_load", opt.Budget, {})) return e;
  state.keep();
  // Enabled may have come from the previous instance or a pending section. Nothing else can
  // change it meanwhile: the plugin is not in the list until loading is done.
  p.setState(p.enabledNow() ? StateOK : StateDisabled);
  return std::nullopt;
}

base::MaybeError Host::runProtected(Plugin& p, int nargs) {
  sandbox::callResult r;
  try {
    r = sandbox::protectedCall(p.L, nargs, opt.Budget);
  } catch (const std::exception& e) {
    lua_settop(p.L, 0);
    return base::MakeError("panic while running the file: %v\n%s", e.what(), faultTrace());
  }
  if (r.status == 0) return std::nullopt;
  if (r.timedOut) {
    return base::MakeError(
        "the file ran for longer than %s without finishing (is there a loop at the top level?)",
        opt.Budget);
  }
  return base::Error(r.message);
}

namespace {

// Every string or number value of the table at the absolute index idx with a non-empty text
// form, in traversal order (array part first, then the rest), each cut at maxKeyBytes. Reading
// stops at maxDeclaredKeys values, or after maxListEntries entries of any kind; cut tells
// whether entries were left unread at the second limit.
std::vector<std::string> textValues(lua_State* L, int idx, bool& cut) {
  std::vector<std::string> out;
  cut = false;
  if (!lua_istable(L, idx)) return out;
  int read = 0;
  lua_pushnil(L);
  while (lua_next(L, idx) != 0) {
    if (out.size() >= static_cast<std::size_t>(maxDeclaredKeys) || read == maxListEntries) {
      cut = read == maxListEntries;
      lua_pop(L, 2);  // the value and the key lua_next left
      break;
    }
    ++read;
    if (isText(L, -1)) {
      std::string s = textMarked(L, -1, maxKeyBytes);
      if (!s.empty()) out.push_back(std::move(s));
    }
    lua_pop(L, 1);
  }
  return out;
}

// Logs that the manifest's list was read only up to maxListEntries entries.
void logListCut(hostApi& h, const Plugin& p, const char* list) {
  h.logf("plugins: %s lists more than %d entries in %s; the rest are not read",
         {p.File, maxListEntries, list});
}

}  // namespace

void Host::readManifest(Plugin& p) {
  lua_State* L = p.L;
  Manifest man;
  man.Name = p.File;
  Caps caps;
  std::vector<Setting> decls;

  lua_pushvalue(L, LUA_GLOBALSINDEX);
  pushRawField(L, -1, "plugin");
  lua_remove(L, -2);
  int m = lua_gettop(L);
  if (lua_istable(L, m)) {
    pushRawField(L, m, "name");
    if (isText(L, -1) && lua_objlen(L, -1) > 0) man.Name = textMarked(L, -1, maxManifestTextBytes);
    lua_pop(L, 1);
    pushRawField(L, m, "author");
    if (isText(L, -1)) man.Author = textMarked(L, -1, maxManifestTextBytes);
    lua_pop(L, 1);
    pushRawField(L, m, "version");
    if (isText(L, -1)) man.Version = textMarked(L, -1, maxManifestTextBytes);
    lua_pop(L, 1);
    pushRawField(L, m, "keys");
    if (lua_istable(L, -1)) {
      bool cut = false;
      std::vector<std::string> declared = textValues(L, lua_gettop(L), cut);
      if (cut) logListCut(*this, p, "plugin.keys");
      if (!declared.empty()) man.DeclaredKeys = std::move(declared);
    }
    lua_pop(L, 1);
    pushRawField(L, m, "mouse");
    caps.Mouse = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    pushRawField(L, m, "override");
    if (lua_istable(L, -1)) {
      int o = lua_gettop(L);
      pushRawField(L, o, "keys");
      bool cut = false;
      for (std::string& k : textValues(L, lua_gettop(L), cut)) {
        caps.OverrideKeys.push_back(base::LowerText(k));
      }
      if (cut) logListCut(*this, p, "plugin.override.keys");
      lua_pop(L, 1);
      caps.OverrideMaxMs = overrideHardMaxMs;
      pushRawField(L, o, "max_ms");
      if (lua_type(L, -1) == LUA_TNUMBER) {
        int ms = base::Saturate<int>(lua_tonumber(L, -1));  // the whole part
        if (ms > 0) caps.OverrideMaxMs = ms;
      }
      lua_pop(L, 1);
      if (caps.OverrideMaxMs < overrideMinMs) {
        logf("plugins: %s declares plugin.override.max_ms = %d, below the %dms a session can be "
             "— using %dms",
             {p.File, caps.OverrideMaxMs, overrideMinMs, overrideMinMs});
        caps.OverrideMaxMs = overrideMinMs;
      }
      if (caps.OverrideKeys.empty()) {
        logf("plugins: %s declares plugin.override without override.keys — the declaration is "
             "ignored; list the keys it may suppress",
             {p.File});
        caps.OverrideMaxMs = 0;
      }
    }
    lua_pop(L, 1);
    pushRawField(L, m, "settings");
    if (lua_istable(L, -1)) decls = parseSettings(*this, p, lua_gettop(L));
    lua_pop(L, 1);
  }
  lua_settop(L, m - 1);
  p.setManifest(std::move(man), std::move(caps));
  p.settings->declare(std::move(decls));
}

}  // namespace skylark::plugin
