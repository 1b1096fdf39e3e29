#include "sandbox/frames.h"

namespace skylark::sandbox {

int frameSlot(lua_State* L, int level, lua_Debug& ar) {
  // The low 16 bits are the frame's slot; the interpreter's stack never holds more slots.
  return lua_getstack(L, level, &ar) ? (ar.i_ci & 0xffff) : -1;
}

namespace {

// How much a frame adds to the depth of the frames below it: a Lua frame one, a C frame one
// when it was called by a C frame (the pair stands for a Lua frame the interpreter dropped).
int adds(int c, int callerC) { return c == 0 || callerC == 1 ? 1 : 0; }

signed char kindOf(lua_State* L, lua_Debug& ar) {
  lua_getinfo(L, "S", &ar);
  return ar.what[0] == 'C' ? 1 : 0;
}

}  // namespace

bool frameStack::rebuild(lua_State* L) {
  lua_Debug ar;
  int n = 0;
  while (n <= capacity && frameSlot(L, n, ar) >= 0) ++n;
  if (n > capacity) return false;
  for (int level = 0; level < n; ++level) {
    mark& m = marks[n - 1 - level];
    m.pos = frameSlot(L, level, ar);
    m.c = kindOf(L, ar);
  }
  for (int i = 0; i < n; ++i) {
    marks[i].depth = (i > 0 ? marks[i - 1].depth : 0) + adds(marks[i].c, i > 0 ? marks[i - 1].c : -1);
  }
  size = n;
  unknown = false;
  return true;
}

bool frameStack::reconcile(lua_State* L) {
  // Walks the stack's frames from the top and the mirror's with them; kept marks are moved
  // down over the stale ones as they are passed. The walk ends at a counted mark that is still
  // on the stack (every mark below it is too) or below the bottom frame.
  lua_Debug ar;
  mark kept[capacity];
  int nkept = 0;
  int i = size - 1;
  for (int level = 0;; ++level) {
    const int pos = frameSlot(L, level, ar);
    while (i >= 0 && marks[i].pos > pos) --i;  // returned frames
    if (pos < 0) break;
    if (i < 0 || marks[i].pos != pos) return false;
    if (marks[i].c >= 0) break;
    kept[nkept] = marks[i];
    kept[nkept++].c = kindOf(L, ar);
    --i;
  }
  // marks[0..i] stay; the kept marks go on top of them, lowest first.
  size = i + 1;
  for (int k = nkept - 1; k >= 0; --k) {
    mark m = kept[k];
    const mark* below = size > 0 ? &marks[size - 1] : nullptr;
    m.depth = (below ? below->depth : 0) + adds(m.c, below ? below->c : -1);
    marks[size++] = m;
  }
  return true;
}

int frameStack::depth(lua_State* L, int stopAt) {
  if (unknown || !reconcile(L)) {
    if (!rebuild(L)) {
      // More frames than the mirror holds: far past any depth limit, counted as far as asked.
      size = 0;
      unknown = true;
      return stopAt + 1;
    }
  }
  return size > 0 ? marks[size - 1].depth : 0;
}

}  // namespace skylark::sandbox
