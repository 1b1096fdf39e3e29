#include "sandbox/frames.h"

namespace skylark::sandbox {

int frameSlot(lua_State* L, int level, lua_Debug& ar) {
  // The low 16 bits are the frame's slot; the interpreter's stack never holds more slots.
  return lua_getstack(L, level, &ar) ? (ar.i_ci & 0xffff) : -1;
}

namespace {

// How much a frame adds to the depth of the frames below it: a Lua frame one, a C frame one
// when it was called by a C frame (the pair stands for a Lua frame the interpreter dropped).
int adds(bool isC, bool callerIsC) { return !isC || callerIsC ? 1 : 0; }

bool isCFrame(lua_State* L, lua_Debug& ar) {
  lua_getinfo(L, "S", &ar);
  return ar.what[0] == 'C';
}

}  // namespace

int frameStack::enter(int pos, int callerPos) {
  if (overflowed) return capacity + 1;
  while (size > 0 && marks[size - 1].pos > callerPos) --size;
  if (size == capacity) {
    overflowed = true;
    return capacity + 1;
  }
  marks[size++] = {pos, -1, 0};
  return size;
}

bool frameStack::rebuild(lua_State* L) {
  lua_Debug ar;
  int n = 0;
  while (n <= capacity && frameSlot(L, n, ar) >= 0) ++n;
  if (n > capacity) return false;
  for (int level = 0; level < n; ++level) {
    mark& m = marks[n - 1 - level];
    m.pos = frameSlot(L, level, ar);
    m.c = isCFrame(L, ar) ? 1 : 0;
  }
  for (int i = 0; i < n; ++i) {
    marks[i].depth = (i > 0 ? marks[i - 1].depth : 0) + adds(marks[i].c, i > 0 && marks[i - 1].c);
  }
  size = n;
  overflowed = false;
  return true;
}

int frameStack::depth(lua_State* L, int stopAt) {
  lua_Debug ar;
  // The frames above the highest one counted are looked at, each checked against the stack:
  // should the mirror ever differ from it, it is made anew.
  int counted = size - 1;
  while (counted >= 0 && marks[counted].c < 0) --counted;
  bool same = !overflowed;
  for (int i = size - 1; same && i > counted; --i) {
    same = frameSlot(L, size - 1 - i, ar) == marks[i].pos;
    if (same) marks[i].c = isCFrame(L, ar) ? 1 : 0;
  }
  // The highest counted frame is still there (and so is every frame below it), or nothing lies
  // below the bottom one.
  if (same) {
    int below = counted >= 0 ? marks[counted].pos : -1;
    same = frameSlot(L, size - 1 - counted, ar) == below;
  }
  if (!same) {
    if (rebuild(L)) return size > 0 ? marks[size - 1].depth : 0;
    // More frames than the mirror holds: far past any depth limit, counted as far as asked.
    size = 0;
    overflowed = true;
    return stopAt + 1;
  }
  for (int i = counted + 1; i < size; ++i) {
    marks[i].depth = (i > 0 ? marks[i - 1].depth : 0) + adds(marks[i].c, i > 0 && marks[i - 1].c);
  }
  return size > 0 ? marks[size - 1].depth : 0;
}

}  // namespace skylark::sandbox
