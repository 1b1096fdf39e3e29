// Lua 5.1 pattern matching with a deadline, as LuaJIT 2.1 behaves.
//
// The matcher is the classic backtracking one: match() walks the pattern, recursing where a
// choice has to be undone (quantifiers, captures) and looping where the rest of the pattern is a
// plain continuation. Its semantics follow LuaJIT 2.1 to the letter, quirks included, because
// plugins written against the interpreter's functions must keep working:
//   - a pattern ends at its first zero byte (%z matches a zero byte in the subject);
//   - find searches plainly, honouring zero bytes, when asked to or when the pattern holds none
//     of ^$*+?.([%- anywhere;
//   - an init beyond the subject clamps to its end, and init is read as LuaJIT reads a 32-bit
//     integer argument (an out-of-range number becomes the smallest one, so counts from the end);
//   - gmatch has no init and reads a leading ^ as an ordinary character; after an empty match it
//     moves on by one character;
//   - in a gsub replacement string, % before a non-digit stands for that character, so a lone %
//     at the end adds a zero byte;
//   - a back-reference to a position capture never matches;
//   - recursion deeper than 200 is "pattern too complex".
//
// Work is metered in units of one byte scanned: a step (a call of match, one turn of its loop,
// one character tried by a quantifier) is worth stepWork units, and sets, back-references, %b,
// plain searches and replacement strings add what they scan. Every deadlineCheckEvery steps'
// worth of units the running call's deadline is checked (checkDeadline), which raises the
// time-out once it has passed. Lua errors unwind through all of this, so nothing here owns a
// resource across a call that can raise; results are built in luaL_Buffers, whose memory the
// state's allocator counts.
#include "sandbox/lua_patterns.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "sandbox/sandbox.h"

namespace skylark::sandbox {
namespace {

constexpr int maxCaptures = 32;     // as LUA_MAXCAPTURES
constexpr int maxMatchDepth = 200;  // nested calls of match before "pattern too complex"
constexpr char escChar = '%';
// A pattern holding none of these is searched for plainly by find.
constexpr const char* magicChars = "^$*+?.([%-";

// A capture's length while it is open, and for a position capture.
constexpr std::ptrdiff_t capUnfinished = -1;
constexpr std::ptrdiff_t capPosition = -2;

// Work units: one step is worth stepWork bytes scanned; the deadline is checked every checkWork.
constexpr std::size_t stepWork = 16;
constexpr std::size_t checkWork = std::size_t(deadlineCheckEvery) * stepWork;

struct capture {
  const char* init;
  std::ptrdiff_t len;  // or capUnfinished / capPosition
};

// One matching run over a subject: its bounds, the captures so far, the recursion depth and the
// work done since the last deadline check.
struct matchState {
  lua_State* L;
  const char* srcInit;
  const char* srcEnd;
  int level = 0;  // captures opened (closed or not)
  int depth = 0;
  std::size_t work = 0;
  capture captures[maxCaptures];
};

int uc(char c) { return static_cast<unsigned char>(c); }

[[noreturn]] void raise(lua_State* L, const char* msg) {
  luaL_error(L, "%s", msg);
  std::abort();  // luaL_error does not return
}

// Counts work and checks the deadline once enough has piled up.
void spend(matchState& ms, std::size_t units) {
  ms.work += units;
  if (ms.work >= checkWork) {
    ms.work = 0;
    checkDeadline(ms.L);
  }
}

// Raises at once when the running call's deadline has already passed, so that C code calling
// these functions in a loop (gsub with one of them as its replacement) meets the time-out too.
void stopIfLate(lua_State* L) {
  const stateCtx& ctx = ctxOf(L);
  if (ctx.armed && ctx.passed) checkDeadline(L);
}

// The character classes, by the ASCII table whatever the C locale says, as LuaJIT classifies.
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLower(int c) { return c >= 'a' && c <= 'z'; }
bool isUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool isAlpha(int c) { return isLower(c) || isUpper(c); }
bool isAlnum(int c) { return isAlpha(c) || isDigit(c); }
bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isCntrl(int c) { return c < 32 || c == 127; }
bool isGraph(int c) { return c > 32 && c < 127; }
bool isPunct(int c) { return isGraph(c) && !isAlnum(c); }
bool isXDigit(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether c is in the class named by the letter after a %: %a %c %d %g %l %p %s %u %w %x %z (%g,
// the printable characters but space, is LuaJIT's addition), an upper-case letter for the
// complement; any other character stands for itself.
bool matchClass(int c, int cl) {
  bool res;
  switch (isUpper(cl) ? cl - 'A' + 'a' : cl) {
    case 'a': res = isAlpha(c); break;
    case 'c': res = isCntrl(c); break;
    case 'd': res = isDigit(c); break;
    case 'g': res = isGraph(c); break;
    case 'l': res = isLower(c); break;
    case 'p': res = isPunct(c); break;
    case 's': res = isSpace(c); break;
    case 'u': res = isUpper(c); break;
    case 'w': res = isAlnum(c); break;
    case 'x': res = isXDigit(c); break;
    case 'z': res = c == 0; break;
    default: return cl == c;
  }
  return isUpper(cl) ? !res : res;
}

// The end of the single-character class that starts at p (a character, a %-escape or a set).
const char* classEnd(matchState& ms, const char* p) {
  switch (*p++) {
    case escChar:
      if (*p == '\0') raise(ms.L, "malformed pattern (ends with '%')");
      return p + 1;
    case '[': {
      const char* start = p;
      if (*p == '^') p++;
      // The first character is the set's even when it is ']'.
      do {
        if (*p == '\0') raise(ms.L, "malformed pattern (missing ']')");
        if (*(p++) == escChar && *p != '\0') p++;  // an escape such as %]
      } while (*p != ']');
      spend(ms, static_cast<std::size_t>(p - start));
      return p + 1;
    }
    default:
      return p;
  }
}

// Whether c is in the set from p (its '[') to ec (its ']').
bool matchSet(int c, const char* p, const char* ec) {
  bool sig = true;
  if (*(p + 1) == '^') {
    sig = false;
    p++;
  }
  while (++p < ec) {
    if (*p == escChar) {
      p++;
      if (matchClass(c, uc(*p))) return sig;
    } else if (*(p + 1) == '-' && p + 2 < ec) {
      p += 2;
      if (uc(*(p - 2)) <= c && c <= uc(*p)) return sig;
    } else if (uc(*p) == c) {
      return sig;
    }
  }
  return !sig;
}

// Whether c matches the single-character class from p to ep.
bool singleMatch(matchState& ms, int c, const char* p, const char* ep) {
  switch (*p) {
    case '.':
      return true;
    case escChar:
      return matchClass(c, uc(*(p + 1)));
    case '[':
      spend(ms, static_cast<std::size_t>(ep - p));
      return matchSet(c, p, ep - 1);
    default:
      return uc(*p) == c;
  }
}

const char* match(matchState& ms, const char* s, const char* p);

// %bxy at s: a run from an x to its balancing y.
const char* matchBalance(matchState& ms, const char* s, const char* p) {
  if (*p == '\0' || *(p + 1) == '\0') raise(ms.L, "unbalanced pattern");
  if (s >= ms.srcEnd || *s != *p) return nullptr;
  char open = *p;
  char close = *(p + 1);
  int depth = 1;
  while (++s < ms.srcEnd) {
    spend(ms, 1);
    if (*s == close) {
      if (--depth == 0) return s + 1;
    } else if (*s == open) {
      depth++;
    }
  }
  return nullptr;
}

// A greedy repetition: as many as match, then back off one at a time.
const char* maxExpand(matchState& ms, const char* s, const char* p, const char* ep) {
  std::ptrdiff_t i = 0;
  while (s + i < ms.srcEnd && singleMatch(ms, uc(*(s + i)), p, ep)) {
    spend(ms, stepWork);
    i++;
  }
  while (i >= 0) {
    const char* res = match(ms, s + i, ep + 1);
    if (res) return res;
    i--;
  }
  return nullptr;
}

// A lazy repetition: as few as let the rest match.
const char* minExpand(matchState& ms, const char* s, const char* p, const char* ep) {
  for (;;) {
    const char* res = match(ms, s, ep + 1);
    if (res) return res;
    if (s < ms.srcEnd && singleMatch(ms, uc(*s), p, ep)) {
      spend(ms, stepWork);
      s++;
    } else {
      return nullptr;
    }
  }
}

const char* startCapture(matchState& ms, const char* s, const char* p, std::ptrdiff_t what) {
  int level = ms.level;
  if (level >= maxCaptures) raise(ms.L, "too many captures");
  ms.captures[level].init = s;
  ms.captures[level].len = what;
  ms.level = level + 1;
  const char* res = match(ms, s, p);
  if (!res) ms.level--;  // undo the capture
  return res;
}

// The innermost capture still open.
int captureToClose(matchState& ms) {
  for (int level = ms.level - 1; level >= 0; level--)
    if (ms.captures[level].len == capUnfinished) return level;
  raise(ms.L, "invalid pattern capture");
}

const char* endCapture(matchState& ms, const char* s, const char* p) {
  int l = captureToClose(ms);
  ms.captures[l].len = s - ms.captures[l].init;
  const char* res = match(ms, s, p);
  if (!res) ms.captures[l].len = capUnfinished;  // undo the close
  return res;
}

// The capture a back-reference %1-%9 names (l is the digit's character).
int checkCapture(matchState& ms, int l) {
  l -= '1';
  if (l < 0 || l >= ms.level || ms.captures[l].len == capUnfinished)
    raise(ms.L, "invalid capture index");
  return l;
}

const char* matchCapture(matchState& ms, const char* s, int l) {
  l = checkCapture(ms, l);
  // A position capture's length reads as huge here, so a back-reference to one never matches.
  auto len = static_cast<std::size_t>(ms.captures[l].len);
  if (static_cast<std::size_t>(ms.srcEnd - s) < len) return nullptr;
  spend(ms, len);
  if (std::memcmp(ms.captures[l].init, s, len) != 0) return nullptr;
  return s + len;
}

// The end of a match of p at s, or nullptr. Where the rest of the pattern simply follows, the
// loop goes on in place of a recursive call.
const char* matchBody(matchState& ms, const char* s, const char* p) {
  for (;;) {
    spend(ms, stepWork);
    switch (*p) {
      case '(':
        if (*(p + 1) == ')') return startCapture(ms, s, p + 2, capPosition);
        return startCapture(ms, s, p + 1, capUnfinished);
      case ')':
        return endCapture(ms, s, p + 1);
      case '\0':
        return s;  // the end of the pattern
      case '$':
        if (*(p + 1) == '\0') return s == ms.srcEnd ? s : nullptr;
        break;  // a '$' anywhere else is an ordinary character
      case escChar:
        if (*(p + 1) == 'b') {
          s = matchBalance(ms, s, p + 2);
          if (!s) return nullptr;
          p += 4;
          continue;
        }
        if (*(p + 1) == 'f') {
          p += 2;
          if (*p != '[') raise(ms.L, "missing '[' after '%f' in pattern");
          const char* ep = classEnd(ms, p);
          int previous = s == ms.srcInit ? 0 : uc(*(s - 1));
          int current = s < ms.srcEnd ? uc(*s) : 0;
          if (matchSet(previous, p, ep - 1) || !matchSet(current, p, ep - 1)) return nullptr;
          p = ep;
          continue;
        }
        if (isDigit(uc(*(p + 1)))) {
          s = matchCapture(ms, s, uc(*(p + 1)));
          if (!s) return nullptr;
          p += 2;
          continue;
        }
        break;
      default:
        break;
    }
    // A single-character class, perhaps with a quantifier.
    const char* ep = classEnd(ms, p);
    bool m = s < ms.srcEnd && singleMatch(ms, uc(*s), p, ep);
    switch (*ep) {
      case '?':
        if (m) {
          const char* res = match(ms, s + 1, ep + 1);
          if (res) return res;
        }
        p = ep + 1;
        continue;
      case '*':
        return maxExpand(ms, s, p, ep);
      case '+':
        return m ? maxExpand(ms, s + 1, p, ep) : nullptr;
      case '-':
        return minExpand(ms, s, p, ep);
      default:
        if (!m) return nullptr;
        s++;
        p = ep;
        continue;
    }
  }
}

const char* match(matchState& ms, const char* s, const char* p) {
  if (++ms.depth > maxMatchDepth) raise(ms.L, "pattern too complex");
  const char* res = matchBody(ms, s, p);
  ms.depth--;
  return res;
}

// Pushes capture i of the match from s to e; capture 0 of a pattern without captures is the
// whole match.
void pushOneCapture(matchState& ms, int i, const char* s, const char* e) {
  if (i >= ms.level) {
    if (i != 0) raise(ms.L, "invalid capture index");
    lua_pushlstring(ms.L, s, static_cast<std::size_t>(e - s));
    return;
  }
  std::ptrdiff_t len = ms.captures[i].len;
  if (len == capUnfinished) raise(ms.L, "unfinished capture");
  if (len == capPosition) {
    lua_pushinteger(ms.L, ms.captures[i].init - ms.srcInit + 1);
  } else {
    lua_pushlstring(ms.L, ms.captures[i].init, static_cast<std::size_t>(len));
  }
}

// Pushes every capture (or the whole match when there are none and s is given).
int pushCaptures(matchState& ms, const char* s, const char* e) {
  int n = (ms.level == 0 && s) ? 1 : ms.level;
  luaL_checkstack(ms.L, n, "too many captures");
  for (int i = 0; i < n; i++) pushOneCapture(ms, i, s, e);
  return n;
}

bool hasMagic(const char* p, std::size_t len) {
  for (std::size_t i = 0; i < len; i++)
    if (p[i] != '\0' && std::strchr(magicChars, p[i])) return true;
  return false;
}

// The first occurrence of p (plen bytes, zero bytes included) in s (slen bytes), or nullptr.
const char* plainFind(matchState& ms, const char* s, std::size_t slen, const char* p,
                      std::size_t plen) {
  if (plen > slen) return nullptr;
  if (plen == 0) return s;
  const char* last = s + (slen - plen);  // the last place an occurrence can start
  while (s <= last) {
    const void* hit = std::memchr(s, *p, static_cast<std::size_t>(last - s) + 1);
    if (!hit) return nullptr;
    const char* q = static_cast<const char*>(hit);
    spend(ms, stepWork + plen);
    if (std::memcmp(q + 1, p + 1, plen - 1) == 0) return q;
    s = q + 1;
  }
  return nullptr;
}

// An init argument, read as LuaJIT reads a 32-bit integer: truncated, and a number out of the
// 32-bit range (or NaN) becomes the smallest 32-bit integer.
std::int32_t optInit(lua_State* L, int arg) {
  if (lua_isnoneornil(L, arg)) return 1;
  lua_Number n = luaL_checknumber(L, arg);
  if (n > -2147483649.0 && n < 2147483648.0) return static_cast<std::int32_t>(n);
  return INT32_MIN;
}

// string.find and string.match.
int findAux(lua_State* L, bool find) {
  std::size_t slen = 0;
  std::size_t plen = 0;
  const char* s = luaL_checklstring(L, 1, &slen);
  const char* p = luaL_checklstring(L, 2, &plen);
  std::int64_t start = optInit(L, 3);
  stopIfLate(L);
  if (start < 0) {
    start += static_cast<std::int64_t>(slen);
  } else {
    start--;
  }
  if (start < 0) start = 0;
  if (start > static_cast<std::int64_t>(slen)) start = static_cast<std::int64_t>(slen);
  auto st = static_cast<std::size_t>(start);

  matchState ms;
  ms.L = L;
  ms.srcInit = s;
  ms.srcEnd = s + slen;
  if (find && (lua_toboolean(L, 4) || !hasMagic(p, plen))) {
    const char* q = plainFind(ms, s + st, slen - st, p, plen);
    if (q) {
      lua_pushinteger(L, q - s + 1);
      lua_pushinteger(L, static_cast<lua_Integer>(q - s + plen));
      return 2;
    }
  } else {
    const char* src = s + st;
    bool anchor = *p == '^';
    if (anchor) p++;
    do {
      ms.level = 0;
      ms.depth = 0;
      const char* e = match(ms, src, p);
      if (e) {
        if (find) {
          lua_pushinteger(L, src - s + 1);
          lua_pushinteger(L, e - s);
          return pushCaptures(ms, nullptr, nullptr) + 2;
        }
        return pushCaptures(ms, src, e);
      }
    } while (src++ < ms.srcEnd && !anchor);
  }
  lua_pushnil(L);
  return 1;
}

int strFind(lua_State* L) { return findAux(L, true); }
int strMatch(lua_State* L) { return findAux(L, false); }

// The iterator gmatch returns. Its upvalues are the subject, the pattern and where the next
// search starts.
int gmatchStep(lua_State* L) {
  stopIfLate(L);
  std::size_t slen = 0;
  const char* s = lua_tolstring(L, lua_upvalueindex(1), &slen);
  const char* p = lua_tostring(L, lua_upvalueindex(2));
  matchState ms;
  ms.L = L;
  ms.srcInit = s;
  ms.srcEnd = s + slen;
  for (const char* src = s + lua_tointeger(L, lua_upvalueindex(3)); src <= ms.srcEnd; src++) {
    ms.level = 0;
    ms.depth = 0;
    const char* e = match(ms, src, p);
    if (e) {
      lua_Integer next = e - s;
      if (e == src) next++;  // an empty match: move on by one, or it would repeat for ever
      lua_pushinteger(L, next);
      lua_replace(L, lua_upvalueindex(3));
      return pushCaptures(ms, src, e);
    }
  }
  return 0;
}

int strGmatch(lua_State* L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  lua_settop(L, 2);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, guarded<gmatchStep>, 3);
  return 1;
}

// Appends gsub's replacement string (argument 3) for the match from s to e.
void addString(matchState& ms, luaL_Buffer* b, const char* s, const char* e) {
  std::size_t len = 0;
  const char* repl = lua_tolstring(ms.L, 3, &len);
  spend(ms, len);
  for (std::size_t i = 0; i < len; i++) {
    if (repl[i] != escChar) {
      luaL_addchar(b, repl[i]);
      continue;
    }
    i++;  // the character after the %; past the end it is the string's terminating zero
    if (!isDigit(uc(repl[i]))) {
      luaL_addchar(b, repl[i]);
    } else if (repl[i] == '0') {
      luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
    } else {
      pushOneCapture(ms, repl[i] - '1', s, e);
      luaL_addvalue(b);
    }
  }
}

// Appends the replacement for the match from s to e: a false or nil result keeps the match.
void addValue(matchState& ms, luaL_Buffer* b, const char* s, const char* e) {
  lua_State* L = ms.L;
  switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
      addString(ms, b, s, e);
      return;
    case LUA_TFUNCTION: {
      lua_pushvalue(L, 3);
      int n = pushCaptures(ms, s, e);
      lua_call(L, n, 1);
      break;
    }
    case LUA_TTABLE:
      pushOneCapture(ms, 0, s, e);
      lua_gettable(L, 3);
      break;
    default:
      break;
  }
  if (!lua_toboolean(L, -1)) {
    lua_pop(L, 1);
    lua_pushlstring(L, s, static_cast<std::size_t>(e - s));
  } else if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  }
  luaL_addvalue(b);
}

// What one gsub call works with, kept off the C stack.
struct gsubWork {
  matchState ms;
  luaL_Buffer b;
};

int strGsub(lua_State* L) {
  std::size_t slen = 0;
  const char* src = luaL_checklstring(L, 1, &slen);
  const char* p = luaL_checkstring(L, 2);
  int tr = lua_type(L, 3);
  int maxN = luaL_optint(L, 4, static_cast<int>(slen + 1));
  bool anchor = *p == '^';
  if (anchor) p++;
  luaL_argcheck(L,
                tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION ||
                    tr == LUA_TTABLE,
                3, "string/function/table expected");
  stopIfLate(L);
  // gsub calls back into Lua (a function or table replacement), which may call gsub again: its
  // match state and result buffer live in a userdata, not on the C stack, so that nesting as
  // deep as the call-depth limit allows keeps the C stack small. The userdata has no finalizer
  // and stays on the stack, below the buffer's pieces, until the call ends.
  auto* work = static_cast<gsubWork*>(lua_newuserdata(L, sizeof(gsubWork)));
  new (work) gsubWork{};
  matchState& ms = work->ms;
  luaL_Buffer& b = work->b;
  ms.L = L;
  ms.srcInit = src;
  ms.srcEnd = src + slen;
  luaL_buffinit(L, &b);
  int n = 0;
  while (n < maxN) {
    ms.level = 0;
    ms.depth = 0;
    const char* e = match(ms, src, p);
    if (e) {
      n++;
      addValue(ms, &b, src, e);
    }
    if (e && e > src) {
      src = e;  // skip the non-empty match
    } else if (src < ms.srcEnd) {
      luaL_addchar(&b, *src++);
    } else {
      break;
    }
    if (anchor) break;
  }
  luaL_addlstring(&b, src, static_cast<std::size_t>(ms.srcEnd - src));
  luaL_pushresult(&b);
  lua_pushinteger(L, n);
  return 2;
}

}  // namespace

void installPatternFunctions(lua_State* L) {
  setLibFunctions(L, "string",
                  {{"find", guarded<strFind>},
                   {"match", guarded<strMatch>},
                   {"gmatch", guarded<strGmatch>},
                   {"gsub", guarded<strGsub>}});
}

}  // namespace skylark::sandbox
