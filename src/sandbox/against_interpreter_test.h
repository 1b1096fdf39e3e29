// A fixture for tests that hold the sandbox's library functions to the interpreter's own: the
// same chunk runs in a sandboxed state and in a plain state with the standard libraries.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "base/clock.h"
#include "sandbox/sandbox.h"

namespace skylark::sandbox {

// Runs the same chunk in a sandboxed state and in a plain interpreter state with the
// interpreter's own table library, and returns what each chunk returned (or its error).
class AgainstTheInterpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    ours = newLState(base::RealClock());
    theirs = luaL_newstate();
    luaL_openlibs(theirs);
    luaJIT_setmode(theirs, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  }
  void TearDown() override {
    closeLState(ours);
    lua_close(theirs);
  }

  static std::string run(lua_State* L, const std::string& code) {
    if (luaL_loadbuffer(L, code.data(), code.size(), "=t") != 0) return lua_tostring(L, -1);
    if (lua_pcall(L, 0, 1, 0) != 0) {
      std::string e = std::string("error: ") + lua_tostring(L, -1);
      lua_pop(L, 1);
      return e;
    }
    std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
    lua_pop(L, 1);
    return out;
  }

  void same(const std::string& code) {
    EXPECT_EQ(run(ours, code), run(theirs, code)) << code;
  }

  lua_State* ours = nullptr;
  lua_State* theirs = nullptr;
};

}  // namespace skylark::sandbox
