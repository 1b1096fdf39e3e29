#include "plugin/api_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "plugin/host.h"
#include "plugin/host_fixture_test.h"

namespace skylark::plugin {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::HostFixture;

class SettingsApi : public HostFixture {
 protected:
  // Loads x.lua with the manifest's settings list and code, and returns its plugin.
  PluginPtr loadWith(const std::string& settings, const std::string& code = "") {
    write("x.lua", "plugin = {settings = {" + settings + "}}\n" + code);
    load();
    return plugin("x.lua");
  }
  // The lines that name x.lua, without the loading summary.
  std::vector<std::string> xLines() const {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
      if (l.starts_with("plugins: x.lua ")) out.push_back(l);
    }
    return out;
  }
  // Runs one pass with x.lua enabled and returns the texts it printed on the HUD.
  std::vector<std::string> tick(const PluginPtr& p) {
    host->SetEnabled(*p, true);
    host->Step();
    EXPECT_EQ(p->Err(), "");
    std::vector<std::string> out;
    for (const draw::DrawOp& op : p->Ops()) out.push_back(op.Text);
    return out;
  }
  static std::string ids(const std::vector<Setting>& decls) {
    std::string out;
    for (const Setting& s : decls) out += (out.empty() ? "" : " ") + s.ID;
    return out;
  }
};

TEST_F(SettingsApi, DeclarationsAndTheEntriesSkipped) {
  PluginPtr p = loadWith(R"(
    {id = "speed", type = "int", min = 1, max = 10, default = 3.7, format = "%d"},
    {id = "r", type = "number", min = 5, max = 5},
    {id = "k", type = "key"},
    {id = "c", type = "color", default = "bogus"},
    {id = "m", type = "choice", choices = {"a", "b"}},
    {id = "z", type = "choice", choices = {" a ", 2, true}, default = "z"},
    "oops",
    {label = "no id", type = "bool"},
    {id = "x", type = "bool", label = "Ex"},
    {id = "x", type = "int"},
    {id = "s", type = "string"},
    {id = "t"},
    {id = "hk", type = "key", default = " F9 "},
    {id = "e", type = "choice", choices = {}},
    {id = 7, type = "bool", default = 0},
    {id = "col", type = "color"},
  )");
  EXPECT_THAT(xLines(), ElementsAre(
      R"(plugins: x.lua setting "k" has a bad default key: "" is not a key the virtual keyboard can press; skipped)",
      R"(plugins: x.lua setting "c" has a bad default colour: colour "bogus" must be RRGGBB, RRGGBBAA, or a name: white black grey red green blue yellow orange cyan purple pink)",
      "plugins: x.lua has a settings entry that is not a table; skipped",
      "plugins: x.lua has a setting with no id; skipped",
      R"(plugins: x.lua declares setting "x" twice; the second is skipped)",
      R"(plugins: x.lua setting "s" has type "string", which is not one of number, int, bool, color, choice, key; skipped)",
      R"(plugins: x.lua setting "t" has type "", which is not one of number, int, bool, color, choice, key; skipped)",
      R"(plugins: x.lua setting "e" is a choice with no choices; skipped)"));

  std::vector<Setting> d = p->Settings();
  ASSERT_EQ(ids(d), "speed r c m z x hk 7 col");
  EXPECT_EQ(d[0].Type, TypeInt);
  EXPECT_EQ(d[0].Label, "speed");
  EXPECT_EQ(d[0].Min, 1);
  EXPECT_EQ(d[0].Max, 10);
  EXPECT_EQ(d[0].Format, "%d");
  EXPECT_EQ(d[0].Default, IntValue(3));  // truncated, not rounded
  EXPECT_EQ(d[1].Min, 0);
  EXPECT_EQ(d[1].Max, 100);
  EXPECT_EQ(d[1].Format, "%.2f");
  EXPECT_EQ(d[1].Default, (Value{.Type = TypeNumber, .Num = 0}));
  EXPECT_EQ(d[2].Default, ColourValue(0xFFFFFFFF));
  EXPECT_EQ(d[3].Default.Choice, "a");
  EXPECT_THAT(d[4].Choices, ElementsAre("a", "2", ""));  // trimmed, so each can be chosen
  EXPECT_EQ(d[4].Default.Choice, "z");
  EXPECT_EQ(d[5].Label, "Ex");
  EXPECT_EQ(d[6].Default, (Value{.Type = TypeKey, .Choice = "f9"}));  // the key name itself
  EXPECT_EQ(d[7].Default, (Value{.Type = TypeBool, .Bool = true}));
  EXPECT_EQ(d[8].Default.String(), "FFFFFF");
  EXPECT_EQ(p->SettingValue("hk").String(), "f9");
  EXPECT_EQ(p->SettingValue("nosuch"), Value{});
}

TEST_F(SettingsApi, NumbersInTheManifestAreBounded) {
  PluginPtr p = loadWith(R"(
    {id = "a", type = "int", default = 0/0},
    {id = "b", type = "int", default = 1e300},
    {id = "c", type = "int", default = -math.huge},
    {id = "d", type = "number", default = 0/0},
    {id = "e", type = "number", min = 0/0, max = 5},
    {id = "f", type = "number", min = -5, max = 0/0},
    {id = "g", type = "number", default = math.huge, min = -math.huge, max = math.huge},
    {id = "h", type = "number", min = " 2 ", max = "8", default = "2.5"},
    {id = "i", type = "int", min = "0x10", max = "inf", default = "nan"},
    {id = "j", type = "int", default = "-1.9"},
  )");
  std::vector<Setting> d = p->Settings();
  ASSERT_EQ(ids(d), "a b c d e f g h i j");
  constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
  constexpr double most = std::numeric_limits<double>::max();
  EXPECT_EQ(d[0].Default, IntValue(0));
  EXPECT_EQ(d[1].Default, IntValue(int64Max));
  EXPECT_EQ(d[2].Default, IntValue(int64Min));
  EXPECT_EQ(d[3].Default.Num, 0);
  EXPECT_EQ(d[4].Min, 0);  // a NaN bound is no range
  EXPECT_EQ(d[4].Max, 100);
  EXPECT_EQ(d[5].Min, 0);
  EXPECT_EQ(d[5].Max, 100);
  EXPECT_EQ(d[6].Default.Num, most);  // finite, so its text reads back
  EXPECT_EQ(d[6].Min, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(d[7].Min, 2);
  EXPECT_EQ(d[7].Max, 8);
  EXPECT_EQ(d[7].Default.Num, 2.5);
  EXPECT_EQ(d[8].Min, 0);  // only decimal texts are numbers
  EXPECT_EQ(d[8].Max, 100);
  EXPECT_EQ(d[8].Default, IntValue(0));
  EXPECT_EQ(d[9].Default, IntValue(-1));
  auto [back, err] = d[6].parse(d[6].Default.String());
  ASSERT_FALSE(err);
  EXPECT_EQ(back.Num, most);
}

// One write through the settings table, run in on_tick under pcall on line 12 of x.lua.
struct writeCase {
  std::string stmt;
  std::string id;    // the setting read back afterwards
  std::string err;   // the raised error, "" for none
  std::string read;  // what settings[id] gives afterwards, as hud.print's %s shows it
  std::string text;  // the stored value's String
};

const char* const writeDecls = R"(
    {id = "speed", type = "int", min = 1, max = 10, default = 3},
    {id = "n", type = "number", min = -50, max = 50, default = 1},
    {id = "flag", type = "bool"},
    {id = "col", type = "color", default = "ff8800"},
    {id = "m", type = "choice", choices = {"a", "b"}},
    {id = "hk", type = "key", default = "f9"},
    {id = "get", type = "bool", default = true},
    {id = "1", type = "int", min = 0, max = 5},
)";

TEST_F(SettingsApi, WritesThroughTheSettingsTable) {
  const writeCase cases[] = {
      {"settings.speed = 3.5", "speed", "", "4", "4"},
      {"settings.speed = 2.5", "speed", "", "3", "3"},
      {"settings.speed = 99", "speed", "", "10", "10"},
      {"settings.speed = -math.huge", "speed", "", "1", "1"},
      {"settings.speed = '5'", "speed", "x.lua:12: settings.speed expects a number", "3", "3"},
      {"settings.speed = 0/0", "speed", "x.lua:12: settings.speed expects a number", "3", "3"},
      {"settings.speed = nil", "speed", "x.lua:12: settings.speed expects a number", "3", "3"},
      {"settings.n = 0/0", "n", "x.lua:12: settings.n expects a number", "1", "1.000"},
      {"settings.n = -12.3456", "n", "", "-12.3456", "-12.346"},
      {"settings.n = math.huge", "n", "", "50", "50.000"},
      {"settings.flag = 0", "flag", "", "true", "true"},
      {"settings.flag = ''", "flag", "", "true", "true"},
      {"settings.flag = nil", "flag", "", "false", "false"},
      {"settings.col = '#00ff00'", "col", "", "00FF00", "00FF00"},
      {"settings.col = nil", "col", "", "FFFFFF", "FFFFFF"},
      {"settings.col = {}", "col", "", "FFFFFF", "FFFFFF"},
      {"settings.col = 16711680", "col", "", "167116", "167116"},
      {"settings.col = 'nope'", "col",
       R"(x.lua:12: settings.col: colour "nope" must be RRGGBB, RRGGBBAA, or a name: white black grey red green blue yellow orange cyan purple pink)",
       "FF8800", "FF8800"},
      {"settings.col = 1.5", "col",
       R"(x.lua:12: settings.col: colour "1.5" must be RRGGBB, RRGGBBAA, or a name: white black grey red green blue yellow orange cyan purple pink)",
       "FF8800", "FF8800"},
      {"settings.m = ' b '", "m", "", "b", "b"},
      {"settings.m = 'z'", "m", R"(x.lua:12: settings.m: want one of a, b, got "z")", "a", "a"},
      {"settings.m = nil", "m", R"(x.lua:12: settings.m: want one of a, b, got "")", "a", "a"},
      {"settings.hk = ' F10 '", "hk", "", "f10", "f10"},
      {"settings.hk = 5", "hk", "", "5", "5"},
      {"settings.hk = 'f13'", "hk",
       R"(x.lua:12: settings.hk: "f13" is not a key the virtual keyboard can press)", "f9", "f9"},
      {"settings.set('speed', 6)", "speed", "", "6", "6"},
      {"settings.set(1, 4.5)", "1", "", "5", "5"},
      {"settings[1] = 2", "1", "", "2", "2"},
      {"settings.set('get', false)", "get", "", "function", "false"},
      {"settings.nosuch = 1", "nosuch",
       "x.lua:12: settings.nosuch is not declared — add it to plugin.settings", "nil", ""},
      {"settings.set({}, 1)", "speed", "x.lua:12: bad argument #1 to 'set' (string expected, got table)", "3",
       "3"},
  };
  for (const writeCase& c : cases) {
    SCOPED_TRACE(c.stmt);
    lines.clear();
    PluginPtr p = loadWith(writeDecls, "function on_tick()\n"
                                       "  local ok, err = pcall(function() " +
                                           c.stmt +
                                           " end)\n"
                                           "  hud.print('%s', err or 'ok')\n"
                                           "  local v = settings['" +
                                           c.id +
                                           "']\n"
                                           "  hud.print('%s', type(v) == 'function' and "
                                           "'function' or v)\n"
                                           "end");
    EXPECT_THAT(tick(p), ElementsAre(c.err.empty() ? "ok" : c.err, c.read));
    auto [v, found] = p->settings->get(c.id);
    EXPECT_EQ(v.String(), c.text);
    if (!found) continue;
    // What a write stores prints as a text that reads back to it.
    auto [d, declared] = p->settings->decl(c.id);
    ASSERT_TRUE(declared);
    auto [back, err] = d.parse(v.String());
    ASSERT_FALSE(err) << err->msg;
    EXPECT_EQ(back.String(), v.String());
    if (d.Type != TypeNumber) {
      EXPECT_EQ(back, v);
    }
  }
}

TEST_F(SettingsApi, ReadsGiveEachTypeItsLuaValue) {
  PluginPtr p = loadWith(writeDecls, R"(
    function on_tick()
      for _, id in ipairs({"speed", "n", "flag", "col", "m", "hk", "nosuch"}) do
        local v = settings[id]
        hud.print("%s %s %s", id, type(v), tostring(v))
      end
      hud.print("%s %s", settings.get("get"), settings.get(1))
      hud.print("%s %s", type(settings.get), rawget(settings, "speed"))
    end)");
  EXPECT_THAT(tick(p), ElementsAre("speed number 3", "n number 1", "flag boolean false",
                                   "col string FF8800", "m string a", "hk string f9",
                                   "nosuch nil nil", "true 0", "function nil"));
}

TEST_F(SettingsApi, AWriteMarksTheHostDirtyAndARefusedOneDoesNot) {
  loadWith(writeDecls, "function on_load() pcall(function() settings.m = 'z' end) end");
  EXPECT_FALSE(host->Dirty());
  loadWith(writeDecls, "function on_load() settings.m = 'b' end");
  EXPECT_TRUE(host->Dirty());
}

TEST_F(SettingsApi, ValuesSurviveAReloadThatDropsTheSetting) {
  write("x.lua", "plugin = {settings = {{id = 'speed', type = 'int', default = 3}}}\n"
                 "function on_load() settings.speed = 7 end");
  load();
  write("x.lua", "plugin = {settings = {}}");
  host->Load();
  EXPECT_FALSE(plugin("x.lua")->settings->get("speed").second);
  write("x.lua", "plugin = {settings = {{id = 'speed', type = 'int', default = 3}}}");
  host->Load();
  EXPECT_EQ(plugin("x.lua")->SettingValue("speed"), IntValue(7));
  write("x.lua", "plugin = {settings = {{id = 'speed', type = 'number', default = 3}}}");
  host->Load();
  EXPECT_EQ(plugin("x.lua")->SettingValue("speed").String(), "3.000");
}

// Metatables on the manifest's tables, or on the values in them, never run: every read is raw
// and no text form calls __tostring. A run that called one would fail to load the plugin.
TEST_F(SettingsApi, MetatablesOfPluginTablesNeverRun) {
  write("x.lua", R"(
    local function trap() error("a metatable ran") end
    local loop = function() while true do end end
    local mt = {__index = trap, __newindex = trap, __tostring = loop, __len = trap,
                __call = trap, __eq = trap, __lt = trap, __concat = trap}
    local s = setmetatable({
      setmetatable({id = "a", type = "bool"}, mt),
      setmetatable({type = "bool"}, mt),
      {id = setmetatable({}, mt), type = "bool"},
      {id = "c", type = "color", default = setmetatable({}, mt)},
      {id = "m", type = "choice", choices = setmetatable({}, mt)},
      {id = "n", type = "choice", choices = setmetatable({"x", 5}, mt)},
    }, mt)
    plugin = setmetatable({settings = s}, mt)
    function on_tick()
      local ok, err = pcall(function() settings.c = setmetatable({}, mt) end)
      hud.print("%s %s", ok, settings.c)
      ok, err = pcall(function() settings.a = setmetatable({}, mt) end)
      hud.print("%s %s", ok, settings.a)
      ok, err = pcall(function() settings.n = setmetatable({}, mt) end)
      hud.print("%s", err)
    end)");
  load();
  PluginPtr p = plugin("x.lua");
  EXPECT_EQ(p->stateOf(), StateDisabled);
  EXPECT_THAT(xLines(), ElementsAre("plugins: x.lua has a setting with no id; skipped",
                                    "plugins: x.lua has a setting with no id; skipped",
                                    R"(plugins: x.lua setting "m" is a choice with no choices; skipped)"));
  EXPECT_EQ(ids(p->Settings()), "a c n");
  EXPECT_THAT(p->Settings()[2].Choices, ElementsAre("x", "5"));
  EXPECT_THAT(tick(p), ElementsAre("true FFFFFF", "true true",
                                   R"(x.lua:20: settings.n: want one of x, 5, got "")"));
}

TEST_F(SettingsApi, HugeTextsAreCutBeforeTheyAreCopied) {
  write("x.lua", R"(
    local big = string.rep("x", 1048576)
    for _ = 1, 4 do big = big .. big end  -- 16 MB, a quarter of what a plugin may hold
    plugin = {settings = {
      {id = big, type = "bool", label = big, format = big},
      {id = "m", type = "choice", choices = {big, "a"}, default = big},
      {id = "hk", type = "key", default = string.rep(" ", 4096) .. "f9"},
      {id = "k2", type = "key", default = "f1"},
      {id = "n", type = "number", min = string.rep("1", 2000), max = big},
      {id = "t", type = big},
    }}
    function on_tick()
      settings[big] = true
      hud.print("%s %d", settings[big], #settings.m)
      settings.m = "a"
      settings.m = big
      hud.print("%d", #settings.m)
      local ok, err = pcall(function() settings.k2 = big end)
      hud.print("%d", #err)
      settings[big:sub(1, 2000)] = false  -- cut, it names the same setting
      hud.print("%s", settings[big])
    end)");
  // Building 16 MB takes its time on a busy machine; the budget is not what is tested here.
  Options o;
  o.Budget = std::chrono::seconds(60);
  load(o);
  PluginPtr p = plugin("x.lua");
  ASSERT_EQ(p->Status().Err, "");
  const std::string cut(maxSettingText, 'x');
  // The key name behind 4096 blanks is cut away with the rest of the text.
  EXPECT_THAT(xLines(), ElementsAre(
      R"(plugins: x.lua setting "hk" has a bad default key: "" is not a key the virtual keyboard can press; skipped)",
      R"(plugins: x.lua setting "t" has type ")" + cut +
          R"(", which is not one of number, int, bool, color, choice, key; skipped)"));
  std::vector<Setting> d = p->Settings();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].ID, cut);
  EXPECT_EQ(d[0].Label, cut);
  EXPECT_EQ(d[0].Format, cut);
  EXPECT_THAT(d[1].Choices, ElementsAre(cut, "a"));
  EXPECT_EQ(d[1].Default.Choice, cut);
  EXPECT_EQ(d[3].ID, "n");
  EXPECT_EQ(d[3].Min, 0);  // 2000 digits are no number text
  EXPECT_EQ(d[3].Max, 100);
  std::vector<std::string> out = tick(p);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "true 1024");
  EXPECT_EQ(out[1], "1024");
  EXPECT_EQ(out[2], std::to_string(std::string_view(R"(x.lua:19: settings.k2: "" is not a key the virtual keyboard can press)").size() + maxSettingText));
  EXPECT_EQ(out[3], "false");
}

TEST_F(SettingsApi, AtMostSoManyEntriesAndChoicesAreRead) {
  PluginPtr p = loadWith("", R"(
    local s = plugin.settings
    for i = 1, 300 do s[i] = {id = "s" .. i, type = "bool"} end
    local choices = {}
    for i = 1, 1000 do choices[i] = "c" .. i end
    s[1] = {id = "s1", type = "choice", choices = choices}
  )");
  EXPECT_THAT(xLines(),
              ElementsAre(R"(plugins: x.lua setting "s1" has more than 256 choices; the rest are dropped)",
                          "plugins: x.lua declares more than 256 settings; the rest are skipped"));
  std::vector<Setting> d = p->Settings();
  ASSERT_EQ(d.size(), 256u);
  EXPECT_EQ(d[0].Choices.size(), 256u);
  EXPECT_EQ(d[0].Choices.back(), "c256");
  EXPECT_EQ(d.back().ID, "s256");

  lines.clear();
  // One entry repeated without end costs at most maxSettings lines.
  p = loadWith("", R"(
    local e = {id = "same", type = "bool"}
    for i = 1, 100000 do plugin.settings[i] = e end
  )");
  EXPECT_EQ(xLines().size(), 256u);
  EXPECT_EQ(ids(p->Settings()), "same");
}

TEST_F(SettingsApi, TheDeclarationsKeptAreBoundedInBytes) {
  // 300 choice settings of 300 choices, each choice one shared 1100-byte string (cut to
  // maxSettingText), then a small setting: three fit, the fourth and everything after it are
  // skipped with one line, whatever the size of the entries after it.
  PluginPtr p = loadWith("", R"(
    local c = string.rep("c", 1100)
    local choices = {}
    for i = 1, 300 do choices[i] = c end
    for i = 1, 300 do plugin.settings[i] = {id = "c" .. i, type = "choice", choices = choices} end
    plugin.settings[301] = {id = "tiny", type = "bool"}
  )");
  std::vector<std::string> logged = xLines();
  ASSERT_EQ(logged.size(), 5u);
  EXPECT_EQ(logged[3], R"(plugins: x.lua setting "c4" has more than 256 choices; the rest are dropped)");
  EXPECT_EQ(logged[4], R"(plugins: x.lua declares more than 1048576 bytes of settings; setting "c4" and the rest are skipped)");
  std::vector<Setting> d = p->Settings();
  EXPECT_EQ(ids(d), "c1 c2 c3");
  std::size_t texts = 0;
  for (const Setting& s : d) {
    texts += s.ID.size() + s.Label.size() + s.Type.size() + s.Format.size() + s.Default.Choice.size();
    for (const std::string& c : s.Choices) texts += c.size();
  }
  EXPECT_LE(texts, maxSettingsBytes);
  EXPECT_EQ(d[2].Choices.size(), 256u);
  EXPECT_EQ(d[2].Default.Choice, std::string(maxSettingText, 'c'));
  EXPECT_EQ(p->SettingValue("c4").Type, "");
}

TEST_F(SettingsApi, TheByteBoundIsInclusive) {
  // Each text counts its length and the size of a string. A choice setting holds its id, its
  // label (the id when none is given), its type, its format, its default's type and text (the
  // first choice) and its choices. Three full choice settings, then one whose label makes the
  // total the bound to the byte: it is kept and the setting after it is skipped. One byte more
  // and it is skipped itself.
  const std::size_t str = sizeof(std::string);
  const std::size_t choice = maxSettingText + str;
  const std::size_t full = 2 + 2 + 6 + 0 + 6 + (maxChoices + 1) * choice + 5 * str;  // "c1"
  const std::size_t k = 220;
  const std::size_t fixedD = 1 + 6 + 0 + 6 + (k + 1) * choice + 5 * str;  // "d", but its label
  for (std::size_t over : {0, 1}) {
    SCOPED_TRACE(over);
    lines.clear();
    const std::size_t label = maxSettingsBytes - 3 * full - fixedD + over;
    ASSERT_GT(label, 0u);
    ASSERT_LE(label, maxSettingText);
    PluginPtr p = loadWith("", base::Sprintf(R"(
      local function choices(n)
        local c = {}
        for i = 1, n do c[i] = string.rep("c", %d) end
        return c
      end
      for i = 1, 3 do plugin.settings[i] = {id = "c" .. i, type = "choice", choices = choices(%d)} end
      plugin.settings[4] = {id = "d", type = "choice", label = string.rep("l", %d), choices = choices(%d)}
      plugin.settings[5] = {id = "next", type = "bool"}
    )", maxSettingText, maxChoices, label, k));
    EXPECT_EQ(ids(p->Settings()), over ? "c1 c2 c3" : "c1 c2 c3 d");
    EXPECT_THAT(xLines(), ElementsAre(base::Sprintf(
        R"(plugins: x.lua declares more than 1048576 bytes of settings; setting "%s" and the rest are skipped)",
        over ? "d" : "next")));
  }
}

}  // namespace
}  // namespace skylark::plugin
