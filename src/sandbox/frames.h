// The call depth of a running call, kept exact at a cost that does not grow with the depth.
//
// The depth counts every Lua frame on the stack, and every C frame that calls another C frame
// (a Lua function that tail-calls a C function is dropped by the interpreter, so without the
// second kind a recursion through C would hide; see the sandbox's header).
//
// The interpreter reports every call but, while a count hook is set, almost no returns, so the
// frames are mirrored from the call events alone: each event names the stack slot of the new
// frame, and every recorded frame at or above that slot has gone, returned or unwound. A frame
// that returned below a later call's slot stays recorded (stale) until a call lands at or below
// it, so the mirror holds every frame on the stack and perhaps a few more: its size bounds the
// depth from above, and nothing needs counting while it stays within the limit. Past it the
// frames are looked at on the stack, from the top down to the highest one counted before, the
// stale ones dropped, and each frame's count kept; so a count costs the frames above the last
// one counted.
#pragma once

#include <lua.hpp>

namespace skylark::sandbox {

class frameStack {
 public:
  // Forgets every frame: a new call starts at the bottom of the stack.
  void clear() {
    size = 0;
    unknown = false;
  }
  // The frames on the stack are not known: the next count looks at the whole stack.
  void forget() { unknown = true; }
  // A call event of the frame at stack slot pos. Returns the number of frames recorded, an
  // upper bound of the depth.
  int enter(int pos) {
    if (unknown) return capacity + 1;
    while (size > 0 && marks[size - 1].pos >= pos) --size;
    if (size == capacity) {
      unknown = true;
      return capacity + 1;
    }
    marks[size++] = {pos, -1, 0};
    return size;
  }
  // The exact depth of the stack of L, whose frames the mirror holds; counts at most
  // stopAt + 1 when the stack holds more frames than the mirror can.
  int depth(lua_State* L, int stopAt);

 private:
  struct mark {
    int pos;        // the frame's stack slot
    signed char c;  // 1: a C function, 0: a Lua function, -1: not looked at yet
    int depth;      // the depth up to and including this frame, once c is known
  };
  // More frames than any stack within the depth limit holds (each frame that does not count
  // lies between two that do, or is the first or the last), with room for stale ones.
  static constexpr int capacity = 1024;

  // Makes the mirror anew from the stack itself; false when it holds more than capacity frames.
  bool rebuild(lua_State* L);
  // Looks at the frames on the stack above the highest one counted and drops the stale ones;
  // false when the mirror misses a frame of the stack.
  bool reconcile(lua_State* L);

  mark marks[capacity];
  int size = 0;
  bool unknown = false;  // the mirror does not hold the stack (no room, or forgotten)
};

// The stack slot of the frame at level (0: the running function), or -1 when there is none.
int frameSlot(lua_State* L, int level, lua_Debug& ar);

}  // namespace skylark::sandbox
