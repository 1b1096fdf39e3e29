#include "sandbox/lua_tables.h"

#include <cstring>

#include "sandbox/sandbox.h"

namespace skylark::sandbox {
namespace {

// Element operations between two deadline checks.
constexpr int checkEvery = 1024;

// Counts element operations and checks the deadline every checkEvery of them.
struct meter {
  lua_State* L;
  int n = 0;
  void step() {
    if (++n >= checkEvery) {
      n = 0;
      checkDeadline(L);
    }
  }
};

// Stores the two values on top of the stack at t[i] and t[j] (t is argument 1), popping both.
void set2(lua_State* L, int i, int j) {
  lua_rawseti(L, 1, i);
  lua_rawseti(L, 1, j);
}

// a < b, for the values at stack positions a and b (negative, relative to the top), by the
// comparator in argument 2 or by the interpreter's own ordering.
bool sortLess(lua_State* L, meter& m, int a, int b) {
  m.step();
  if (!lua_isnil(L, 2)) {
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);  // -1 for the function just pushed
    lua_pushvalue(L, b - 2);  // -2 for the function and a
    lua_call(L, 2, 1);
    bool res = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return res;
  }
  return lua_lessthan(L, a, b);
}

// The interpreter's quicksort: median of three, then partition around the middle element,
// recursing into the smaller part and looping on the larger.
void auxsort(lua_State* L, meter& m, int l, int u) {
  while (l < u) {
    // Sort a[l], a[(l+u)/2] and a[u].
    lua_rawgeti(L, 1, l);
    lua_rawgeti(L, 1, u);
    if (sortLess(L, m, -1, -2)) {  // a[u] < a[l]?
      set2(L, l, u);
    } else {
      lua_pop(L, 2);
    }
    if (u - l == 1) break;  // only 2 elements
    int i = (l + u) / 2;
    lua_rawgeti(L, 1, i);
    lua_rawgeti(L, 1, l);
    if (sortLess(L, m, -2, -1)) {  // a[i] < a[l]?
      set2(L, i, l);
    } else {
      lua_pop(L, 1);
      lua_rawgeti(L, 1, u);
      if (sortLess(L, m, -1, -2)) {  // a[u] < a[i]?
        set2(L, i, u);
      } else {
        lua_pop(L, 2);
      }
    }
    if (u - l == 2) break;  // only 3 elements
    lua_rawgeti(L, 1, i);  // the pivot
    lua_pushvalue(L, -1);
    lua_rawgeti(L, 1, u - 1);
    set2(L, i, u - 1);
    // a[l] <= P == a[u-1] <= a[u]: only l+1 to u-2 remain.
    i = l;
    int j = u - 1;
    for (;;) {
      // Repeat ++i until a[i] >= P.
      while (lua_rawgeti(L, 1, ++i), sortLess(L, m, -1, -2)) {
        if (i >= u) luaL_error(L, "invalid order function for sorting");
        lua_pop(L, 1);
      }
      // Repeat --j until a[j] <= P.
      while (lua_rawgeti(L, 1, --j), sortLess(L, m, -3, -1)) {
        if (j <= l) luaL_error(L, "invalid order function for sorting");
        lua_pop(L, 1);
      }
      if (j < i) {
        lua_pop(L, 3);  // the pivot, a[i] and a[j]
        break;
      }
      set2(L, i, j);
    }
    lua_rawgeti(L, 1, u - 1);
    lua_rawgeti(L, 1, i);
    set2(L, u - 1, i);  // the pivot into its place
    // a[l..i-1] <= a[i] == P <= a[i+1..u]: recurse into the smaller part, loop on the larger.
    if (i - l < u - i) {
      j = l;
      i = i - 1;
      l = i + 2;
    } else {
      j = i + 1;
      i = u;
      u = j - 2;
    }
    auxsort(L, m, j, i);
  }
}

int sort(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  int n = static_cast<int>(lua_objlen(L, 1));
  lua_settop(L, 2);
  if (!lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
  luaL_checkstack(L, 40, "");
  meter m{L};
  auxsort(L, m, 1, n);
  return 0;
}

// Two passes: the first checks every element and adds up the length, the second copies into one
// buffer of that length. So a join is one allocation and one copy of each piece, however many
// pieces there are (a buffer that grows as it goes copies the early pieces again and again), and a
// result beyond the memory limit fails before anything is copied.
int concat(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  std::size_t seplen = 0;
  const char* sep = luaL_optlstring(L, 2, "", &seplen);
  const int first = luaL_optint(L, 3, 1);
  const int last = lua_isnoneornil(L, 4) ? static_cast<int>(lua_objlen(L, 1)) : luaL_checkint(L, 4);
  meter m{L};
  std::size_t total = 0;
  for (int i = first; i <= last; ++i) {
    m.step();
    lua_rawgeti(L, 1, i);
    if (!lua_isstring(L, -1)) {
      return luaL_error(L, "invalid value (%s) at index %d in table for 'concat'",
                        luaL_typename(L, -1), i);
    }
    std::size_t len = 0;
    lua_tolstring(L, -1, &len);
    total += len + (i != last ? seplen : 0);
    lua_pop(L, 1);
    if (i == last) break;  // i + 1 would overflow at the largest int
  }
  if (total == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  auto* out = static_cast<char*>(lua_newuserdata(L, total));
  std::size_t at = 0;
  for (int i = first; i <= last; ++i) {
    m.step();
    lua_rawgeti(L, 1, i);
    std::size_t len = 0;
    const char* piece = lua_tolstring(L, -1, &len);
    std::memcpy(out + at, piece, len);
    at += len;
    lua_pop(L, 1);
    if (i == last) break;
    std::memcpy(out + at, sep, seplen);
    at += seplen;
  }
  lua_pushlstring(L, out, total);
  return 1;
}

}  // namespace

void installTableFunctions(lua_State* L) {
  setLibFunctions(L, "table", {{"sort", guarded<sort>}, {"concat", guarded<concat>}});
}

}  // namespace skylark::sandbox
