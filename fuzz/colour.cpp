// Fuzzes colours: colour texts through ParseColour, and any Lua value through optColour and
// optPlate, the readers of every drawing function's colour arguments. The first byte chooses.
// Besides not failing, it checks that
//   - a parsed colour written as RRGGBBAA parses back to itself, and a refused text leaves 0 and
//     one of the two messages, quoting the text;
//   - a number argument is its integer part modulo 2^32, or 0 without a 64-bit integer part;
//   - a string argument is exactly ParseColour's answer, a refused one the Lua error of its
//     message; anything else is white (a plate: nothing for nil or no argument).
#include <fuzzer/FuzzedDataProvider.h>

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "base/format.h"
#include "check.h"
#include "draw/colour.h"
#include "plugin/lua_read.h"

namespace {

namespace base = skylark::base;
using skylark::draw::ParseColour;

constexpr std::uint32_t white = 0xFFFFFFFF;

void checkText(std::string_view text) {
  auto [c, err] = ParseColour(text);
  if (err) {
    LARK_CHECK(c == 0, "a refused colour is not 0");
    const std::string& m = err->msg;
    LARK_CHECK(m.starts_with("colour \"") &&
                   (m.ends_with("\" is not hex") ||
                    m.ends_with("\" must be RRGGBB, RRGGBBAA, or a name: white black grey red "
                                "green blue yellow orange cyan purple pink")),
               "unexpected message: %s", m.c_str());
    return;
  }
  auto [again, err2] = ParseColour(base::Sprintf("%08X", c));
  LARK_CHECK(!err2 && again == c, "%08X does not parse back", c);
}

// What a number argument means: its integer part, truncated toward zero, modulo 2^32; 0 when it
// has no integer part in the signed 64-bit range.
std::uint32_t numberColour(double d) {
  if (!std::isfinite(d)) return 0;
  const double t = std::trunc(d);
  if (t < -9223372036854775808.0 || t >= 9223372036854775808.0) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(t)));
}

lua_State* state() {
  static lua_State* L = luaL_newstate();
  return L;
}

bool plate = false;

int readArg(lua_State* L) {
  const std::uint32_t c = plate ? skylark::plugin::optPlate(L, 1) : skylark::plugin::optColour(L, 1);
  lua_pushnumber(L, c);
  return 1;
}

// Calls the reader on one pushed value (or on none), returning its colour or its error text.
struct outcome {
  bool ok = false;
  std::uint32_t colour = 0;
  std::string error;
};

outcome call(lua_State* L, int nargs) {
  outcome o;
  const int status = lua_pcall(L, nargs, 1, 0);
  std::size_t len = 0;
  if (status == 0) {
    o.ok = true;
    o.colour = static_cast<std::uint32_t>(lua_tonumber(L, -1));
  } else if (const char* s = lua_tolstring(L, -1, &len)) {
    o.error.assign(s, len);
  }
  lua_settop(L, 0);
  // Collected at once, so that a run frees what it made and the leak checker stays idle.
  lua_gc(L, LUA_GCCOLLECT, 0);
  return o;
}

void checkArgument(FuzzedDataProvider& in) {
  lua_State* L = state();
  plate = in.ConsumeBool();
  lua_pushcfunction(L, readArg);
  const int kind = in.ConsumeIntegralInRange(0, 5);
  switch (kind) {
    case 0: {  // a number, any bit pattern
      const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      lua_pushnumber(L, d);
      const outcome o = call(L, 1);
      LARK_CHECK(o.ok && o.colour == numberColour(d), "number %.17g gives %08X", d, o.colour);
      return;
    }
    case 1: {  // a string
      const std::string s = in.ConsumeRemainingBytesAsString();
      lua_pushlstring(L, s.data(), s.size());
      const outcome o = call(L, 1);
      auto [c, err] = ParseColour(s);
      if (err) {
        LARK_CHECK(!o.ok && o.error == err->msg, "the Lua error is not the message: %s",
                   o.error.c_str());
      } else {
        LARK_CHECK(o.ok && o.colour == c, "the string's colour differs from ParseColour's");
      }
      return;
    }
    case 2:
    case 3: {  // nil, or no argument at all
      if (kind == 2) lua_pushnil(L);
      const outcome o = call(L, kind == 2 ? 1 : 0);
      LARK_CHECK(o.ok && o.colour == (plate ? 0 : white), "nil gives %08X", o.colour);
      return;
    }
    case 4:  // a table
      lua_createtable(L, 0, 0);
      break;
    case 5:  // a boolean
      lua_pushboolean(L, in.ConsumeBool());
      break;
  }
  const outcome o = call(L, 1);
  LARK_CHECK(o.ok && o.colour == white, "a %s gives %08X", kind == 4 ? "table" : "boolean",
             o.colour);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    FuzzedDataProvider in(data + 1, size - 1);
    checkArgument(in);
  } else {
    checkText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  return 0;
}
