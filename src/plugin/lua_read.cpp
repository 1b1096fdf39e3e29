#include "plugin/lua_read.h"

#include <algorithm>

#include "base/saturate.h"
#include "base/unicode.h"
#include "draw/colour.h"
#include "sandbox/sandbox.h"

namespace skylark::plugin {

namespace {

// One byte past limit, so that a cut can tell a text of exactly limit bytes from a longer one.
std::size_t onePast(std::size_t limit) { return limit == std::string::npos ? limit : limit + 1; }

}  // namespace

bool isText(lua_State* L, int idx) {
  const int t = lua_type(L, idx);
  return t == LUA_TSTRING || t == LUA_TNUMBER;
}

std::string textAtByte(lua_State* L, int idx, std::size_t limit, bool* cut) {
  std::string out = sandbox::textForm(L, idx, onePast(limit));
  const bool longer = out.size() > limit;
  if (longer) out.resize(limit);
  if (cut) *cut = longer;
  return out;
}

std::string textAtCodePoint(lua_State* L, int idx, std::size_t max) {
  if (lua_type(L, idx) == LUA_TSTRING) {  // a string is read where it is, however long
    std::size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return std::string(base::CutAtCodePoint(std::string_view(s, len), max));
  }
  return std::string(base::CutAtCodePoint(sandbox::textForm(L, idx, onePast(max)), max));
}

std::string textMarked(lua_State* L, int idx, std::size_t limit) {
  return sandbox::cutText(sandbox::textForm(L, idx, onePast(limit)), limit);
}

std::string errorText(lua_State* L, int idx) { return sandbox::errorText(L, idx); }

std::string_view reqTextView(lua_State* L, int pos) {
  std::size_t len = 0;
  const char* s = luaL_checklstring(L, pos, &len);
  return {s, len};
}

void reqTextAtByte(lua_State* L, int pos, std::size_t max, std::string& out) {
  const std::string_view s = reqTextView(L, pos);
  out.assign(s.data(), std::min(s.size(), max));  // only the bytes kept are copied
}

std::string reqTextAtCodePoint(lua_State* L, int pos, std::size_t max) {
  return std::string(base::CutAtCodePoint(reqTextView(L, pos), max));
}

std::string reqTextMarked(lua_State* L, int pos, std::size_t limit) {
  return sandbox::cutText(reqTextView(L, pos), limit);
}

double reqNum(lua_State* L, int pos) { return luaL_checknumber(L, pos); }

double optNum(lua_State* L, int pos, double def) {
  return lua_isnoneornil(L, pos) ? def : luaL_checknumber(L, pos);
}

std::uint32_t optColour(lua_State* L, int pos) {
  switch (lua_type(L, pos)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return draw::white;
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
      return draw::white;  // read as empty text
  }

  auto [value, err] = draw::ParseColour(reqTextView(L, pos));
  if (err) luaL_error(L, "%s", err->msg.c_str());
  return value;
}

std::uint32_t optPlate(lua_State* L, int pos) {
  if (lua_isnoneornil(L, pos)) return 0;
  return optColour(L, pos);
}

void pushRawField(lua_State* L, int t, const char* key) {
  if (!lua_istable(L, t)) {
    lua_pushnil(L);
    return;
  }
  lua_pushstring(L, key);
  lua_rawget(L, t < 0 ? t - 1 : t);
}

}  // namespace skylark::plugin
