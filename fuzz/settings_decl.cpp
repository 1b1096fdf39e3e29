// Fuzzes the declarations of a manifest's settings list: a plugin-shaped Lua table built from the
// input (entries that are not tables, fields of every type, numbers that are not finite, texts
// longer than the host copies, keys outside the array part, tables with metatables) through
// parseSettings, and the declarations into a settings store. Besides not failing, it checks that
//   - parseSettings raises nothing and runs no metamethod;
//   - it declares at most maxSettings settings, with unique, non-empty, bounded ids, of the six
//     types, with a range where there is one, choices where there must be, and a sound default
//     that, where parse would take it, reads back from its text;
//   - every line it logs is valid UTF-8 about the plugin.
#include <fuzzer/FuzzedDataProvider.h>

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "base/format.h"
#include "check.h"
#include "plugin/api_settings.h"
#include "plugin/host.h"
#include "plugin/plugin.h"
#include "sandbox/sandbox.h"
#include "settings_check.h"

namespace {

namespace base = skylark::base;
namespace plugin = skylark::plugin;
using namespace skylark::fuzz;

bool tripped = false;

int tripwire(lua_State*) {
  tripped = true;
  return 0;
}

// Gives the table on top a metatable whose every event trips the wire.
void arm(lua_State* L) {
  lua_createtable(L, 0, 6);
  for (const char* ev : {"__index", "__newindex", "__len", "__tostring", "__call", "__eq"}) {
    lua_pushcfunction(L, tripwire);
    lua_setfield(L, -2, ev);
  }
  lua_setmetatable(L, -2);
}

const char* const words[] = {
    "number", "int", "bool", "color", "choice", "key", "f9", " F9 ", "esc", "left", "#00ff00",
    "ff8800", "FF880080", "red", "bogus", "1", "0", "yes", "off", "2.5", " 7.5 ", "1e309",
    "-0", "get", "set", "", " ", "%.2f", "%d", "speed", "x",
};

void pushAny(lua_State* L, FuzzedDataProvider& in, int depth);

void pushList(lua_State* L, FuzzedDataProvider& in, int depth) {
  const int n = in.ConsumeIntegralInRange(0, 300);
  lua_createtable(L, 0, 0);
  for (int i = 1; i <= n && in.remaining_bytes() > 0; ++i) {
    pushAny(L, in, depth + 1);
    lua_rawseti(L, -2, i);
  }
  if (in.ConsumeBool()) {  // a key outside the array part
    lua_pushstring(L, "k");
    pushAny(L, in, depth + 1);
    lua_rawset(L, -3);
  }
}

void pushAny(lua_State* L, FuzzedDataProvider& in, int depth) {
  switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0: lua_pushnil(L); break;
    case 1: lua_pushboolean(L, in.ConsumeBool()); break;
    case 2: lua_pushnumber(L, anyDouble(in)); break;
    case 3: lua_pushnumber(L, in.ConsumeIntegralInRange(-3, 300)); break;
    case 4: lua_pushstring(L, in.PickValueInArray(words)); break;
    case 5: {
      const std::string s = in.ConsumeRandomLengthString(40);
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case 6: {  // a text longer than the host copies
      const std::string s(in.ConsumeIntegralInRange<std::size_t>(1000, 3000),
                          static_cast<char>(in.ConsumeIntegral<char>()));
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case 7:
    case 8:
      if (depth >= 3) {
        lua_pushnil(L);
        break;
      }
      pushList(L, in, depth);
      if (in.ConsumeBool()) arm(L);
      break;
  }
}

const char* const fields[] = {"id", "label", "type", "format", "default", "min", "max", "choices"};

void pushEntry(lua_State* L, FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange(0, 15) == 0) {
    pushAny(L, in, 2);  // an entry that is usually not a table
    return;
  }
  lua_createtable(L, 0, 8);
  for (const char* f : fields) {
    if (!in.ConsumeBool()) continue;
    lua_pushstring(L, f);
    const std::string_view name = f;
    if (name == "type" && in.ConsumeBool()) {
      lua_pushstring(L, in.PickValueInArray(types));
    } else if (name == "id" && in.ConsumeBool()) {
      lua_pushstring(L, in.PickValueInArray(words));
    } else {
      pushAny(L, in, 1);
    }
    lua_rawset(L, -3);
  }
  if (in.ConsumeIntegralInRange(0, 7) == 0) arm(L);
}

void pushSettings(lua_State* L, FuzzedDataProvider& in) {
  lua_createtable(L, 0, 0);
  const int n = in.ConsumeIntegralInRange(0, 300);
  int next = 1;
  for (int i = 0; i < n && in.remaining_bytes() > 0; ++i) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
      case 0:
        lua_pushstring(L, in.PickValueInArray(words));
        break;
      case 1:
        lua_pushnumber(L, anyDouble(in));
        if (std::isnan(lua_tonumber(L, -1))) {
          lua_pop(L, 1);
          continue;
        }
        break;
      default:
        lua_pushnumber(L, next++);
        break;
    }
    pushEntry(L, in);
    lua_rawset(L, -3);
  }
  if (in.ConsumeIntegralInRange(0, 7) == 0) arm(L);
}

struct world {
  std::vector<std::string> lines;
  std::unique_ptr<plugin::Host> host;
  std::unique_ptr<plugin::Plugin> p;
};

world& theWorld() {
  static world* w = [] {
    auto* w = new world;
    plugin::Options o;
    o.Log = [w](const std::string& f, const base::Args& a) { w->lines.push_back(base::Format(f, a)); };
    w->host = plugin::Host::New(std::move(o));
    auto& h = *w->host;
    w->p = std::make_unique<plugin::Plugin>(h, h.gameClock(), h.deadlineClock(), "x", "x.lua", "x.lua");
    w->p->settings = plugin::newSettingsStore();
    return w;
  }();
  return *w;
}

void checkDeclarations(FuzzedDataProvider& in) {
  world& w = theWorld();
  // A fresh state each time, closed at the end, so that nothing of one run is left for the
  // next (and the leak checker has nothing to look for after a run that freed all it took).
  lua_State* L = skylark::sandbox::newLState(w.host->deadlineClock());
  w.p->L = L;
  w.lines.clear();
  tripped = false;
  std::vector<Setting> decls;
  const base::MaybeError err = skylark::sandbox::hostCall(L, [&](lua_State* S) {
    pushSettings(S, in);
    decls = plugin::parseSettings(*w.host, *w.p, lua_gettop(S));
  });
  w.p->closeState();
  LARK_CHECK(!err, "parseSettings raised: %s", err->msg.c_str());
  LARK_CHECK(!tripped, "parseSettings ran a metamethod");
  for (const std::string& l : w.lines) {
    LARK_CHECK(l.starts_with("plugins: x.lua ") && skylark::fuzz::ValidUTF8(l),
               "a log line that is not plain text about the plugin: %s", l.c_str());
  }

  LARK_CHECK(decls.size() <= static_cast<std::size_t>(plugin::maxSettings), "too many settings");
  std::vector<std::string> ids;
  for (const Setting& s : decls) {
    LARK_CHECK(!s.ID.empty() && s.ID.size() <= plugin::maxSettingText, "a bad id");
    LARK_CHECK(std::find(ids.begin(), ids.end(), s.ID) == ids.end(), "an id declared twice");
    ids.push_back(s.ID);
    LARK_CHECK(!s.Label.empty() && s.Label.size() <= plugin::maxSettingText, "a bad label");
    LARK_CHECK(std::find(std::begin(types), std::begin(types) + 6, s.Type) != std::begin(types) + 6,
               "a declaration of type %s", s.Type.c_str());
    if (s.Type == plugin::TypeNumber || s.Type == plugin::TypeInt) {
      LARK_CHECK(s.Min < s.Max, "an empty range");
    }
    if (s.Type == plugin::TypeChoice) {
      LARK_CHECK(!s.Choices.empty() && s.Choices.size() <= plugin::maxChoices, "bad choices");
    }
    // The default is sound, and where parse would take it (inside the range, one of the
    // choices) its text reads back to it.
    Setting unbounded = s;
    if (s.Type == plugin::TypeChoice) unbounded.Choices.push_back(s.Default.Choice);
    if (s.Type == plugin::TypeNumber || s.Type == plugin::TypeInt) {
      unbounded.Min = -std::numeric_limits<double>::infinity();
      unbounded.Max = std::numeric_limits<double>::infinity();
    }
    checkSound(unbounded, s.Default);
    const bool inRange = !(s.Type == plugin::TypeNumber || s.Type == plugin::TypeInt) ||
                         (s.Default.Num >= s.Min && s.Default.Num <= s.Max);
    const bool chosen = s.Type != plugin::TypeChoice ||
                        std::find(s.Choices.begin(), s.Choices.end(), s.Default.Choice) != s.Choices.end();
    if (inRange && chosen) {
      auto [back, berr] = s.parse(s.Default.String());
      LARK_CHECK(!berr && sameShown(s.Default, back), "the default %s does not read back",
                 s.Default.String().c_str());
    }
  }
  w.p->settings->declare(decls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  checkDeclarations(in);
  return 0;
}
