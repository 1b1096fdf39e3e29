#include "plugin/api_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string_view>

#include "base/format.h"
#include "base/saturate.h"
#include "base/text.h"
#include "draw/colour.h"
#include "plugin/api.h"
#include "plugin/host.h"
#include "plugin/lua_read.h"

namespace skylark::plugin {

namespace {

// The text form of the value at idx when it is a string or a number, cut to maxSettingText
// bytes; empty for any other value, an absent one included.
std::string settingText(lua_State* L, int idx) { return textAtByte(L, idx, maxSettingText); }

// The value at idx taken as a number: a number, or a string that reads as a decimal number
// (surrounding blanks allowed); 0 for anything else.
double settingNumber(lua_State* L, int idx) {
  const int t = lua_type(L, idx);
  if (t == LUA_TNUMBER) return lua_tonumber(L, idx);
  if (t != LUA_TSTRING) return 0;
  std::size_t len = 0;
  const char* s = lua_tolstring(L, idx, &len);
  if (len > maxSettingText) return 0;
  auto [v, ok] = readDecimal(base::TrimSpace(std::string_view(s, len)));
  return ok ? v : 0;
}

// A "number" value holds finite numbers only, so that its text reads back: NaN is 0 and an
// infinity the largest finite number of its sign.
double finite(double v) {
  if (std::isnan(v)) return 0;
  constexpr double most = std::numeric_limits<double>::max();
  return std::clamp(v, -most, most);
}

std::string fieldText(lua_State* L, int t, const char* key) {
  pushRawField(L, t, key);
  std::string s = settingText(L, -1);
  lua_pop(L, 1);
  return s;
}

double fieldNumber(lua_State* L, int t, const char* key) {
  pushRawField(L, t, key);
  double v = settingNumber(L, -1);
  lua_pop(L, 1);
  return v;
}

// The choices of the entry at e, in table order, trimmed: a choice is matched against a trimmed
// text, so blanks around it would make it impossible to choose.
std::vector<std::string> readChoices(Host& h, Plugin& p, lua_State* L, int e,
                                     const std::string& id) {
  std::vector<std::string> out;
  pushRawField(L, e, "choices");
  const int c = lua_gettop(L);
  if (lua_istable(L, c)) {
    lua_pushnil(L);
    while (lua_next(L, c) != 0) {
      if (out.size() == static_cast<std::size_t>(maxChoices)) {
        h.logf("plugins: %s setting %q has more than %d choices; the rest are dropped",
               {p.File, id, maxChoices});
        break;
      }
      out.emplace_back(base::TrimSpace(settingText(L, -1)));
      lua_pop(L, 1);
    }
  }
  lua_settop(L, c - 1);
  return out;
}

// One entry of plugin.settings, the table at e: the setting it declares, or nothing when it is
// skipped (the reason logged).
std::optional<Setting> readEntry(Host& h, Plugin& p, lua_State* L, int e,
                                 const std::set<std::string>& declared) {
  Setting s;
  s.ID = fieldText(L, e, "id");
  s.Label = fieldText(L, e, "label");
  s.Type = fieldText(L, e, "type");
  s.Format = fieldText(L, e, "format");
  if (s.ID.empty()) {
    h.logf("plugins: %s has a setting with no id; skipped", {p.File});
    return std::nullopt;
  }
  if (declared.count(s.ID)) {
    h.logf("plugins: %s declares setting %q twice; the second is skipped", {p.File, s.ID});
    return std::nullopt;
  }
  if (s.Label.empty()) s.Label = s.ID;

  pushRawField(L, e, "default");  // stays on the stack; the caller clears the entry's slots
  const int d = lua_gettop(L);

  if (s.Type == TypeInt || s.Type == TypeNumber) {
    s.Min = fieldNumber(L, e, "min");
    s.Max = fieldNumber(L, e, "max");
    if (!(s.Min < s.Max)) {  // an empty range, or a NaN bound
      s.Min = 0;
      s.Max = 100;
    }
    const double def = settingNumber(L, d);
    if (s.Type == TypeInt) {
      s.Default = IntValue(base::Saturate<std::int64_t>(def));  // truncated, not rounded
    } else {
      if (s.Format.empty()) s.Format = "%.2f";
      s.Default = Value{.Type = TypeNumber, .Num = finite(def)};
    }
  } else if (s.Type == TypeKey) {
    Setting check;
    check.Type = TypeKey;
    auto [v, err] = check.parse(base::LowerASCII(settingText(L, d)));
    if (err) {
      h.logf("plugins: %s setting %q has a bad default key: %v; skipped", {p.File, s.ID, *err});
      return std::nullopt;
    }
    s.Default = std::move(v);  // the key name itself, without the blanks around it
  } else if (s.Type == TypeBool) {
    s.Default = Value{.Type = TypeBool, .Bool = lua_toboolean(L, d) != 0};
  } else if (s.Type == TypeColor) {
    auto [c, err] = draw::ParseColour(settingText(L, d));
    if (err) {
      h.logf("plugins: %s setting %q has a bad default colour: %v", {p.File, s.ID, *err});
      c = draw::white;
    }
    s.Default = ColourValue(c);
  } else if (s.Type == TypeChoice) {
    s.Choices = readChoices(h, p, L, e, s.ID);
    if (s.Choices.empty()) {
      h.logf("plugins: %s setting %q is a choice with no choices; skipped", {p.File, s.ID});
      return std::nullopt;
    }
    std::string def = settingText(L, d);
    s.Default = Value{.Type = TypeChoice, .Choice = def.empty() ? s.Choices.front() : def};
  } else {
    h.logf("plugins: %s setting %q has type %q, which is not one of number, int, bool, color, "
           "choice, key; skipped",
           {p.File, s.ID, s.Type});
    return std::nullopt;
  }
  return s;
}

// What s keeps in texts, as maxSettingsBytes counts it.
std::size_t settingBytes(const Setting& s) {
  auto cost = [](const std::string& t) { return t.size() + sizeof(std::string); };
  std::size_t n = cost(s.ID) + cost(s.Label) + cost(s.Type) + cost(s.Format) +
                  cost(s.Default.Type) + cost(s.Default.Choice);
  for (const std::string& c : s.Choices) n += cost(c);
  return n;
}

// The id argument at pos: required text (a number is taken as its text), cut as every setting
// text is.
std::string idArg(lua_State* L, int pos) {
  std::string id;
  reqTextAtByte(L, pos, maxSettingText, id);
  return id;
}

// Sets id from the value at valuePos, raising setValue's error at the plugin's line once nothing
// with a destructor is alive.
int assign(lua_State* L, Plugin& p, int idPos, int valuePos) {
  bool failed = false;
  {
    const std::string id = idArg(L, idPos);
    if (base::MaybeError err = setValue(L, p, id, valuePos)) {
      luaL_where(L, 1);
      lua_pushlstring(L, err->msg.data(), err->msg.size());
      lua_concat(L, 2);
      failed = true;
    }
  }
  if (failed) return lua_error(L);
  return 0;
}

int getFn(lua_State* L, Plugin& p) { return pushValue(L, p, idArg(L, 1)); }
int setFn(lua_State* L, Plugin& p) { return assign(L, p, 1, 2); }

const ApiReg getReg{"get", getFn};
const ApiReg setReg{"set", setFn};

// __index(table, key): settings.get and settings.set, or the value of setting key.
int indexFn(lua_State* L, Plugin& p) {
  const std::string key = idArg(L, 2);
  if (key == "get" || key == "set") {
    pushGuarded(L, p, key == "get" ? getReg : setReg);
    return 1;
  }
  return pushValue(L, p, key);
}

// __newindex(table, key, value): the table itself never receives a field.
int newIndexFn(lua_State* L, Plugin& p) { return assign(L, p, 2, 3); }

const ApiReg settingsMeta[] = {
    {"__index", indexFn},
    {"__newindex", newIndexFn},
};

}  // namespace

std::vector<Setting> parseSettings(Host& h, Plugin& p, int idx) {
  lua_State* L = p.L;
  std::vector<Setting> out;
  if (!lua_checkstack(L, 8)) return out;
  std::set<std::string> declared;
  int visited = 0;
  std::size_t bytes = 0;
  const int top = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, idx) != 0) {
    if (visited == maxSettings) {
      h.logf("plugins: %s declares more than %d settings; the rest are skipped",
             {p.File, maxSettings});
      break;
    }
    ++visited;
    const int e = lua_gettop(L);
    if (!lua_istable(L, e)) {
      h.logf("plugins: %s has a settings entry that is not a table; skipped", {p.File});
    } else if (std::optional<Setting> s = readEntry(h, p, L, e, declared)) {
      const std::size_t n = settingBytes(*s);
      if (n > maxSettingsBytes - bytes) {
        h.logf("plugins: %s declares more than %d bytes of settings; setting %q and the rest are "
               "skipped",
               {p.File, maxSettingsBytes, s->ID});
        break;
      }
      bytes += n;
      declared.insert(s->ID);
      out.push_back(std::move(*s));
    }
    lua_settop(L, e - 1);  // the key stays for lua_next
  }
  lua_settop(L, top);
  return out;
}

int pushValue(lua_State* L, Plugin& p, const std::string& id) {
  auto [v, found] = p.settings ? p.settings->get(id) : std::pair<Value, bool>{};
  if (!found) {
    lua_pushnil(L);
  } else if (v.Type == TypeNumber || v.Type == TypeInt) {
    lua_pushnumber(L, v.Num);
  } else if (v.Type == TypeBool) {
    lua_pushboolean(L, v.Bool);
  } else if (v.Type == TypeColor) {
    const std::string hex = base::Sprintf("%06X", v.Colour & 0xFFFFFFu);
    lua_pushlstring(L, hex.data(), hex.size());
  } else if (v.Type == TypeChoice || v.Type == TypeKey) {
    lua_pushlstring(L, v.Choice.data(), v.Choice.size());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

base::MaybeError setValue(lua_State* L, Plugin& p, const std::string& id, int idx) {
  auto [d, found] = p.settings ? p.settings->decl(id) : std::pair<Setting, bool>{};
  if (!found) return base::MakeError("settings.%s is not declared — add it to plugin.settings", id);
  Value v;
  if (d.Type == TypeBool) {
    v = Value{.Type = TypeBool, .Bool = lua_toboolean(L, idx) != 0};
  } else if (d.Type == TypeColor) {
    auto [c, err] = draw::ParseColour(settingText(L, idx));  // nil is empty text: white
    if (err) return base::MakeError("settings.%s: %v", id, *err);
    v = ColourValue(c);
  } else if (d.Type == TypeChoice || d.Type == TypeKey) {
    auto [parsed, err] = d.parse(settingText(L, idx));
    if (err) return base::MakeError("settings.%s: %v", id, *err);
    v = std::move(parsed);
  } else if (d.Type == TypeNumber || d.Type == TypeInt) {
    if (lua_type(L, idx) != LUA_TNUMBER) return base::MakeError("settings.%s expects a number", id);
    double n = lua_tonumber(L, idx);
    // NaN would pass the clamp below unchanged, since it compares false with everything.
    if (std::isnan(n)) return base::MakeError("settings.%s expects a number", id);
    if (d.Min < d.Max) n = std::clamp(n, d.Min, d.Max);
    v = d.Type == TypeInt ? IntValue(base::SaturateRound<std::int64_t>(n))
                          : Value{.Type = TypeNumber, .Num = finite(n)};
  } else {
    return base::MakeError("settings.%s has unsupported type %q", id, d.Type);
  }
  p.settings->set(id, v);
  p.host().MarkDirty();
  return std::nullopt;
}

void installSettings(lua_State* L, Plugin& p) {
  lua_createtable(L, 0, 0);
  pushTable(L, p, settingsMeta);
  lua_setmetatable(L, -2);
  setGlobal(L, "settings");
}

}  // namespace skylark::plugin
