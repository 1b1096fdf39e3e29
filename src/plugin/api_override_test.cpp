// override.begin as a plugin calls it: how far its key lists are read, and which refusal a
// steering request hears when more than one applies.
#include "plugin/api_override.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/format.h"
#include "plugin/input_fixture_test.h"
#include "plugin/input_gate.h"
#include "plugin/limits.h"

namespace skylark::plugin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::InputFixture;

// a.lua may hold and suppress w and steer; b.lua may hold w but declares no mouse.
class OverrideBegin : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    write("a.lua", "plugin = {name = 'Alpha', mouse = true, override = {keys = {'w'}}}");
    write("b.lua", "plugin = {override = {keys = {'w'}}}");
    start();
    grantAll();
    sink.calls.clear();
  }
  std::string begin(const std::string& file, const std::string& request) {
    return run(file, "return override.begin(" + request + ")");
  }
};

// Every entry read counts, whatever it holds: so many entries that are not names before a name
// leave the name unread. The array part is read first, then the hash part.
TEST_F(OverrideBegin, ListsStopAfterSoManyEntries) {
  const int n = maxListEntries;
  struct tc {
    const char* name;
    std::string build;  // fills t
    std::vector<std::string> want;
  } cases[] = {
      {"falses, then a name", base::Sprintf("for i = 1, %d do t[i] = false end t[%d] = 'W'", n - 1, n),
       {"w"}},
      {"one false more", base::Sprintf("for i = 1, %d do t[i] = false end t[%d] = 'W'", n, n + 1), {}},
      {"empty texts and tables", base::Sprintf(
           "for i = 1, %d do t[i] = i %% 2 == 0 and '' or {} end t[%d] = 'W'", n, n + 1), {}},
      {"a hash entry after a short array", "for i = 1, 10 do t[i] = false end t.k = 'W'", {"w"}},
      {"a hash entry after a long array",
       base::Sprintf("for i = 1, %d do t[i] = false end t.k = 'W'", n), {}},
  };
  lua_State* L = plugin("a.lua")->L;
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string code = "local t = {} " + c.build + " return t";
    ASSERT_EQ(luaL_dostring(L, code.c_str()), 0);
    const int top = lua_gettop(L);
    EXPECT_THAT(stringList(L, -1), ElementsAreArray(c.want));
    EXPECT_EQ(lua_gettop(L), top);
    lua_pop(L, 1);
  }
  // Names stop at their own limit, as ever.
  ASSERT_EQ(luaL_dostring(L, "local t = {} for i = 1, 5000 do t[i] = 'k' .. i end return t"), 0);
  std::vector<std::string> names = stringList(L, -1);
  ASSERT_EQ(names.size(), maxOverrideListKeys);
  EXPECT_EQ(names.back(), "k32");
  lua_pop(L, 1);
}

// A list of nothing but non-names, however long, asks for nothing.
TEST_F(OverrideBegin, AVeryLongListOfFalseAsksForNothing) {
  EXPECT_EQ(run("a.lua", base::Sprintf(
                             "local t = {} for i = 1, %d do t[i] = false end t[#t + 1] = 'w' "
                             "return override.begin{suppress = t, hold = t, reason = 'slam'}",
                             20 * maxListEntries)),
            "false override.begin with nothing to suppress, hold or steer would do nothing");
  EXPECT_THAT(sink.calls, IsEmpty());
}

// The mouse permission is decided before the steering position is checked: a plugin that may
// not steer hears that (and it is logged) whatever numbers it gave; one that may hears that a
// position that is no place is refused (not logged).
TEST_F(OverrideBegin, SteeringPermissionComesBeforeTheFiniteCheck) {
  const std::string noMouse = "this plugin does not declare plugin.mouse = true; declare it and reload";
  const std::string mouseMaster =
      "the master switch \"Plugins may move the mouse\" is off (Plugins tab of the F11 menu, at "
      "the top)";
  const std::string finite = "steer_x and steer_y must be finite numbers";
  struct tc {
    const char* name;
    const char* file;
    bool mouseOff;
    const char* request;
    std::string reason;
    std::string logged;  // empty: nothing is logged
  } cases[] = {
      {"NaN, undeclared mouse", "b.lua", false, "{steer_x = 0/0, steer_y = 2, reason = 'x'}",
       "the steer scheme needs the mouse permission as well: " + noMouse,
       "plugins: b.lua override.begin (steer) REFUSED — " + noMouse},
      {"infinity, master off", "a.lua", true, "{steer_x = 1, steer_y = -1/0, reason = 'x'}",
       "the steer scheme needs the mouse permission as well: " + mouseMaster,
       "plugins: a.lua override.begin (steer) REFUSED — " + mouseMaster},
      {"NaN, permitted", "a.lua", false, "{steer_x = 0/0, steer_y = 2, reason = 'x'}", finite, ""},
      {"infinity, permitted", "a.lua", false, "{steer_x = 1/0, steer_y = 2, reason = 'x'}", finite,
       ""},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    host->SetAllowMouse(!c.mouseOff);
    lines.clear();
    sink.calls.clear();
    EXPECT_EQ(begin(c.file, c.request), "false " + c.reason);
    if (c.logged.empty()) {
      EXPECT_THAT(lines, IsEmpty());
    } else {
      EXPECT_THAT(lines, ElementsAre(c.logged));
    }
    EXPECT_THAT(sink.calls, IsEmpty());
    EXPECT_FALSE(host->overrides().status().Active);
  }
}

}  // namespace
}  // namespace skylark::plugin
