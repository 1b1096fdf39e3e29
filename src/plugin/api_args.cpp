#include "plugin/api_args.h"

#include <string_view>

#include "base/saturate.h"
#include "draw/colour.h"

namespace skylark::plugin {

namespace {
constexpr std::uint32_t white = 0xFFFFFFFF;
}  // namespace

double reqNum(lua_State* L, int pos) { return luaL_checknumber(L, pos); }

double optNum(lua_State* L, int pos, double def) {
  return lua_isnoneornil(L, pos) ? def : luaL_checknumber(L, pos);
}

std::uint32_t optColour(lua_State* L, int pos) {
  switch (lua_type(L, pos)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return white;
    case LUA_TNUMBER: {
      const double d = lua_tonumber(L, pos);
      // Only numbers whose integer part fits a signed 64-bit integer have a colour; the bounds
      // are -2^63 (included) and 2^63 (excluded), and NaN fails both comparisons.
      if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
      return static_cast<std::uint32_t>(base::Saturate<std::int64_t>(d));
    }
    case LUA_TSTRING:
      break;
    default:
      return white;  // read as empty text
  }

  std::size_t len = 0;
  const char* s = lua_tolstring(L, pos, &len);
  auto [value, err] = draw::ParseColour(std::string_view(s, len));
  if (err) luaL_error(L, "%s", err->msg.c_str());
  return value;
}

std::uint32_t optPlate(lua_State* L, int pos) {
  if (lua_isnoneornil(L, pos)) return 0;
  return optColour(L, pos);
}

}  // namespace skylark::plugin
