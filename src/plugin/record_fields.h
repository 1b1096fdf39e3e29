// Setters of one field of the table on top of the stack, as the API families build the records
// they hand to plugins.
#pragma once

#include <lua.hpp>

#include <string>

namespace skylark::plugin {

inline void setNumber(lua_State* L, const char* key, double v) {
  lua_pushnumber(L, v);
  lua_setfield(L, -2, key);
}
inline void setBool(lua_State* L, const char* key, bool v) {
  lua_pushboolean(L, v);
  lua_setfield(L, -2, key);
}
inline void setText(lua_State* L, const char* key, const std::string& v) {
  lua_pushlstring(L, v.data(), v.size());
  lua_setfield(L, -2, key);
}

}  // namespace skylark::plugin
