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
#include "plugin/host_api.h"
#include "plugin/plugin.h"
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
std::vector<std::string> readChoices(hostApi& h, Plugin& p, lua_State* L, int e,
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

// An entry of plugin.settings being read: the table at e, its default at d.
struct entryReading {
  hostApi& h;
  Plugin& p;
  lua_State* L;
  int e, d;
};

// The range and default of "number" and "int" settings.
bool declareNumber(const entryReading& r, Setting& s, bool whole) {
  s.Min = fieldNumber(r.L, r.e, "min");
  s.Max = fieldNumber(r.L, r.e, "max");
  if (!(s.Min < s.Max)) {  // an empty range, or a NaN bound
    s.Min = 0;
    s.Max = 100;
  }
  const double def = settingNumber(r.L, r.d);
  if (whole) {
    s.Default = IntValue(base::Saturate<std::int64_t>(def));  // truncated, not rounded
  } else {
    if (s.Format.empty()) s.Format = "%.2f";
    s.Default = Value{.Type = TypeNumber, .Num = finite(def)};
  }
  return true;
}

bool declareKey(const entryReading& r, Setting& s) {
  Setting check;
  check.Type = TypeKey;
  auto [v, err] = check.parse(base::LowerASCII(settingText(r.L, r.d)));
  if (err) {
    r.h.logf("plugins: %s setting %q has a bad default key: %v; skipped", {r.p.File, s.ID, *err});
    return false;
  }
  s.Default = std::move(v);  // the key name itself, without the blanks around it
  return true;
}

bool declareBool(const entryReading& r, Setting& s) {
  s.Default = Value{.Type = TypeBool, .Bool = lua_toboolean(r.L, r.d) != 0};
  return true;
}

bool declareColour(const entryReading& r, Setting& s) {
  auto [c, err] = draw::ParseColour(settingText(r.L, r.d));
  if (err) {
    r.h.logf("plugins: %s setting %q has a bad default colour: %v", {r.p.File, s.ID, *err});
    c = draw::white;
  }
  s.Default = ColourValue(c);
  return true;
}

bool declareChoice(const entryReading& r, Setting& s) {
  s.Choices = readChoices(r.h, r.p, r.L, r.e, s.ID);
  if (s.Choices.empty()) {
    r.h.logf("plugins: %s setting %q is a choice with no choices; skipped", {r.p.File, s.ID});
    return false;
  }
  std::string def = settingText(r.L, r.d);
  s.Default = Value{.Type = TypeChoice, .Choice = def.empty() ? s.Choices.front() : def};
  return true;
}

using assigned = std::pair<Value, base::MaybeError>;

// A value written to a "number" or "int" setting: a number value only (a numeric string is not
// one), clamped into the range; "int" rounds half away from zero.
assigned assignNumber(lua_State* L, const Setting& d, int idx, const std::string& id, bool whole) {
  if (lua_type(L, idx) != LUA_TNUMBER) return {{}, base::MakeError("settings.%s expects a number", id)};
  double n = lua_tonumber(L, idx);
  // NaN would pass the clamp below unchanged, since it compares false with everything.
  if (std::isnan(n)) return {{}, base::MakeError("settings.%s expects a number", id)};
  if (d.Min < d.Max) n = std::clamp(n, d.Min, d.Max);
  return {whole ? IntValue(base::SaturateRound<std::int64_t>(n))
                : Value{.Type = TypeNumber, .Num = finite(n)},
          std::nullopt};
}

assigned assignBool(lua_State* L, const Setting&, int idx, const std::string&) {
  return {Value{.Type = TypeBool, .Bool = lua_toboolean(L, idx) != 0}, std::nullopt};
}

assigned assignColour(lua_State* L, const Setting&, int idx, const std::string& id) {
  auto [c, err] = draw::ParseColour(settingText(L, idx));  // nil is empty text: white
  if (err) return {{}, base::MakeError("settings.%s: %v", id, *err)};
  return {ColourValue(c), std::nullopt};
}

// "choice" and "key": the value as text, through the declaration's parse.
assigned assignParsed(lua_State* L, const Setting& d, int idx, const std::string& id) {
  auto [v, err] = d.parse(settingText(L, idx));
  if (err) return {{}, base::MakeError("settings.%s: %v", id, *err)};
  return {std::move(v), std::nullopt};
}

void pushNumber(lua_State* L, const Value& v) { lua_pushnumber(L, v.Num); }
void pushBool(lua_State* L, const Value& v) { lua_pushboolean(L, v.Bool); }
// "color" as six upper-case hex digits, "choice" and "key" as they stand: the value's text.
void pushText(lua_State* L, const Value& v) {
  const std::string t = v.String();
  lua_pushlstring(L, t.data(), t.size());
}

// The Lua side of each kind, one row per kind in the enum's order: how a manifest entry declares
// it, how its value is pushed and how a value written through the settings table is read.
struct luaRow {
  SettingKind kind;
  bool (*declare)(const entryReading&, Setting&);  // false: the entry is skipped (logged)
  void (*push)(lua_State*, const Value&);
  assigned (*assign)(lua_State*, const Setting&, int idx, const std::string& id);
};

constexpr luaRow luaRows[] = {
    {SettingKind::Number, [](const entryReading& r, Setting& s) { return declareNumber(r, s, false); },
     pushNumber,
     [](lua_State* L, const Setting& d, int idx, const std::string& id) {
       return assignNumber(L, d, idx, id, false);
     }},
    {SettingKind::Int, [](const entryReading& r, Setting& s) { return declareNumber(r, s, true); },
     pushNumber,
     [](lua_State* L, const Setting& d, int idx, const std::string& id) {
       return assignNumber(L, d, idx, id, true);
     }},
    {SettingKind::Bool, declareBool, pushBool, assignBool},
    {SettingKind::Color, declareColour, pushText, assignColour},
    {SettingKind::Choice, declareChoice, pushText, assignParsed},
    {SettingKind::Key, declareKey, pushText, assignParsed},
};

static_assert(oneRowPerKind(luaRows), "luaRows holds one row per SettingKind, in order");

const luaRow* luaRowOf(std::string_view type) { return rowOfType(luaRows, type); }

// One entry of plugin.settings, the table at e: the setting it declares, or nothing when it is
// skipped (the reason logged).
std::optional<Setting> readEntry(hostApi& h, Plugin& p, lua_State* L, int e,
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
  const luaRow* row = luaRowOf(s.Type);
  if (!row) {
    h.logf("plugins: %s setting %q has type %q, which is not one of number, int, bool, color, "
           "choice, key; skipped",
           {p.File, s.ID, s.Type});
    return std::nullopt;
  }
  if (!row->declare({h, p, L, e, lua_gettop(L)}, s)) return std::nullopt;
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
    pushGuarded(L, p, key == "get" ? getReg : setReg, "settings");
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

std::vector<Setting> parseSettings(hostApi& h, Plugin& p, int idx) {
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
  const luaRow* row = found ? luaRowOf(v.Type) : nullptr;
  if (row) {
    row->push(L, v);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

base::MaybeError setValue(lua_State* L, Plugin& p, const std::string& id, int idx) {
  auto [d, found] = p.settings ? p.settings->decl(id) : std::pair<Setting, bool>{};
  if (!found) return base::MakeError("settings.%s is not declared — add it to plugin.settings", id);
  const luaRow* row = luaRowOf(d.Type);
  if (!row) return base::MakeError("settings.%s has unsupported type %q", id, d.Type);
  auto [v, err] = row->assign(L, d, idx, id);
  if (err) return err;
  p.settings->set(id, v);
  p.host().MarkDirty();
  return std::nullopt;
}

void installSettings(lua_State* L, Plugin& p) {
  lua_createtable(L, 0, 0);
  pushTable(L, p, settingsMeta, "settings");
  lua_setmetatable(L, -2);
  setGlobal(L, "settings");
}

}  // namespace skylark::plugin
