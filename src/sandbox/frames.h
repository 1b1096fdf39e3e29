// The call depth of a running call, kept exact at a cost that does not grow with the depth.
//
// The depth counts every Lua frame on the stack, and every C frame that calls another C frame
// (a Lua function that tail-calls a C function is dropped by the interpreter, so without the
// second kind a recursion through C would hide; see the sandbox's header).
//
// The interpreter reports every call but, while a count hook is set, almost no returns, so the
// frames are mirrored from the call events alone: each event names the stack slot of the new
// frame and of its caller, and every recorded frame above the caller's slot has gone, returned
// or unwound. The mirror holds every frame, C frames included, so its size bounds the depth from
// above and nothing needs counting while it stays within the limit. Past it the depth is counted
// exactly, and each frame's count is kept, so a count looks at the frames above the last one
// counted only.
#pragma once

#include <lua.hpp>

namespace skylark::sandbox {

class frameStack {
 public:
  // Forgets every frame: a new call starts at the bottom of the stack.
  void clear() { size = 0; }
  // A call event of the frame at stack slot pos, called by the frame at callerPos (-1: none).
  // Returns the number of frames recorded, an upper bound of the depth.
  int enter(int pos, int callerPos);
  // The exact depth of the stack of L, which the recorded frames mirror; counts at most
  // stopAt + 1 when the mirror has to be made anew.
  int depth(lua_State* L, int stopAt);

 private:
  struct mark {
    int pos;         // the frame's stack slot
    signed char c;   // 1: a C function, 0: a Lua function, -1: not looked at yet
    int depth;       // the depth up to and including this frame, once c is known
  };
  // More frames than any stack within the depth limit holds: each frame that does not count
  // lies between two that do, or is the first or the last.
  static constexpr int capacity = 1024;

  // Makes the mirror anew from the stack itself; false when it holds more than capacity frames.
  bool rebuild(lua_State* L);

  mark marks[capacity];
  int size = 0;
  bool overflowed = false;  // a frame was not recorded for want of room
};

// The stack slot of the frame at level (0: the running function), or -1 when there is none.
int frameSlot(lua_State* L, int level, lua_Debug& ar);

}  // namespace skylark::sandbox
