#include "plugin/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "inject/keys.h"

namespace skylark::plugin {

// Failing comparisons print the value, not its bytes.
void PrintTo(const Value& v, std::ostream* os) {
  *os << "{" << v.Type << " " << v.Num << " " << v.Bool << " " << v.Colour << " \"" << v.Choice
      << "\"}";
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

Setting decl(SettingType type, double min = 0, double max = 0,
             std::vector<std::string> choices = {}) {
  Setting s;
  s.ID = "s";
  s.Label = "s";
  s.Type = std::move(type);
  s.Min = min;
  s.Max = max;
  s.Choices = std::move(choices);
  return s;
}

Value num(double v) { return Value{.Type = TypeNumber, .Num = v}; }
Value boolean(bool b) { return Value{.Type = TypeBool, .Bool = b}; }
Value colour(std::uint32_t rgb) { return Value{.Type = TypeColor, .Colour = rgb}; }
Value choice(std::string c) { return Value{.Type = TypeChoice, .Choice = std::move(c)}; }
Value key(std::string k) { return Value{.Type = TypeKey, .Choice = std::move(k)}; }

struct parseCase {
  Setting d;
  std::string raw;
  Value want;       // when err is empty
  std::string err;  // the error's text
};

TEST(SettingParse, EveryTypeAndItsRefusals) {
  const Setting pct = decl(TypeNumber, 0, 100);
  const Setting free = decl(TypeNumber);
  const Setting count = decl(TypeInt);
  const Setting oneToTen = decl(TypeInt, 1, 10);
  const Setting flag = decl(TypeBool);
  const Setting col = decl(TypeColor);
  const Setting speed = decl(TypeChoice, 0, 0, {"fast", "slow"});
  const Setting hotkey = decl(TypeKey);
  const parseCase cases[] = {
      {pct, "150", num(100), ""},
      {pct, " 7.5 ", num(7.5), ""},
      {pct, "-1e2", num(0), ""},
      {pct, "+2", num(2), ""},
      {pct, ".5", num(0.5), ""},
      {pct, "5.", num(5), ""},
      {pct, "\t1E1\n", num(10), ""},
      {pct, "abc", {}, R"(want a number, got "abc")"},
      {pct, "", {}, R"(want a number, got "")"},
      {pct, "   ", {}, R"(want a number, got "")"},
      // Decimal notation only: what strtod would also read is refused.
      {pct, "nan", {}, R"(want a number, got "nan")"},
      {pct, "NaN", {}, R"(want a number, got "NaN")"},
      {pct, "inf", {}, R"(want a number, got "inf")"},
      {pct, "-Infinity", {}, R"(want a number, got "-Infinity")"},
      {pct, "0x10", {}, R"(want a number, got "0x10")"},
      {pct, "1.5x", {}, R"(want a number, got "1.5x")"},
      {pct, "1 2", {}, R"(want a number, got "1 2")"},
      {pct, "1e", {}, R"(want a number, got "1e")"},
      {pct, "e5", {}, R"(want a number, got "e5")"},
      {pct, ".", {}, R"(want a number, got ".")"},
      {pct, "--1", {}, R"(want a number, got "--1")"},
      {pct, "1e+", {}, R"(want a number, got "1e+")"},
      // Beyond the double range fails; too small for it is zero.
      {free, "1e400", {}, R"(want a number, got "1e400")"},
      {free, "-1e400", {}, R"(want a number, got "-1e400")"},
      {free, "1e-400", num(0), ""},
      {free, "0.0000e99999999999999999999", num(0), ""},
      {free, "1e300", num(1e300), ""},
      {free, "-7", num(-7), ""},
      // A NaN bound is no range.
      {decl(TypeNumber, nan, 10), "50", num(50), ""},
      {decl(TypeNumber, 0, nan), "-50", num(-50), ""},
      {count, "2.5", IntValue(3), ""},
      {count, "-2.5", IntValue(-3), ""},
      {count, "2.4", IntValue(2), ""},
      {count, "1e300", IntValue(int64Max), ""},
      {count, "-1e300", IntValue(int64Min), ""},
      {count, "9223372036854775807", IntValue(int64Max), ""},
      {count, "x", {}, R"(want a number, got "x")"},
      {oneToTen, "0", IntValue(1), ""},
      {oneToTen, "3.5", IntValue(4), ""},
      {oneToTen, "1e300", IntValue(10), ""},
      {flag, "YES", boolean(true), ""},
      {flag, " off ", boolean(false), ""},
      {flag, "1", boolean(true), ""},
      {flag, "0", boolean(false), ""},
      {flag, "True", boolean(true), ""},
      {flag, "nope", {}, R"(want true or false, got "nope")"},
      {flag, "truex", {}, R"(want true or false, got "truex")"},
      {flag, "y", {}, R"(want true or false, got "y")"},
      {col, "#ff8800", colour(0xFF8800), ""},
      {col, "ff880080", colour(0xFF8800), ""},
      {col, " Red ", colour(0xFF3B30), ""},
      {col, "", colour(0xFFFFFF), ""},
      {col, "GGGGGG", {}, R"(colour "GGGGGG" is not hex)"},
      {col, "#12345", {}, R"(colour "#12345" must be RRGGBB, RRGGBBAA, or a name: white black grey red green blue yellow orange cyan purple pink)"},
      {speed, "fast", choice("fast"), ""},
      {speed, " slow ", choice("slow"), ""},
      {speed, "Fast", {}, R"(want one of fast, slow, got "Fast")"},
      {hotkey, " F9 ", key("f9"), ""},
      {hotkey, "SPACE", key("space"), ""},
      {hotkey, "f13", {}, R"("f13" is not a key the virtual keyboard can press)"},
      {hotkey, "", {}, R"("" is not a key the virtual keyboard can press)"},
      {decl("string"), "x", {}, R"(unknown setting type "string")"},
  };
  for (const parseCase& c : cases) {
    SCOPED_TRACE(c.d.Type + " " + c.raw);
    auto [v, err] = c.d.parse(c.raw);
    if (c.err.empty()) {
      ASSERT_FALSE(err) << err->msg;
      EXPECT_EQ(v, c.want);
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(err->msg, c.err);
      EXPECT_EQ(v, Value{});
    }
  }
}

TEST(SettingValue, StringForms) {
  const std::pair<Value, std::string> cases[] = {
      {num(1.5), "1.500"},
      {num(-2), "-2.000"},
      {num(0.0004), "0.000"},
      {IntValue(7), "7"},
      {IntValue(-3), "-3"},
      {IntValue(int64Max), "9223372036854775807"},
      {IntValue(int64Min), "-9223372036854775808"},
      {Value{.Type = TypeInt, .Num = 2.9}, "2"},  // truncated, as the store may hold anything
      {Value{.Type = TypeInt, .Num = nan}, "0"},
      {boolean(true), "true"},
      {boolean(false), "false"},
      {colour(0xFF8800), "FF8800"},
      {colour(0x0000AB), "0000AB"},
      {Value{.Type = TypeColor, .Colour = 0xAAFF8800}, "FF8800"},
      {choice("slow"), "slow"},
      {key("f9"), "f9"},
      {Value{.Type = "string", .Choice = "x"}, ""},
      {Value{}, ""},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(v.String(), want) << v.Type;
  EXPECT_EQ(ColourValue(0xFF880080), colour(0xFF8800));
  EXPECT_EQ(IntValue(5), (Value{.Type = TypeInt, .Num = 5}));
}

// Every text a declared setting's value prints as reads back to the same value through the same
// declaration (a number to three decimals).
TEST(SettingParse, TextsReadBack) {
  struct roundTrip {
    Setting d;
    std::vector<std::string> raws;
  };
  std::vector<std::string> allKeys;
  for (const std::string& k : inject::KnownKeys()) allKeys.push_back(" " + k + " ");
  allKeys.push_back("LSHIFT");
  const roundTrip cases[] = {
      {decl(TypeNumber, 0, 100), {"0", "100", "7.5", "33.3333", "0.0005", "99.9996", "150"}},
      {decl(TypeNumber, 0.0004, 0.9996), {"0", "1", "0.5"}},
      {decl(TypeNumber),
       {"1e308", "-1.7976931348623157e308", "1e-400", "-0.0001", "123456789.123456789"}},
      {decl(TypeInt), {"0", "2.5", "-2.5", "1e300", "-1e300", "9007199254740993"}},
      {decl(TypeInt, 0.5, 10.5), {"0", "10.5", "11", "5"}},
      {decl(TypeInt, -0.6, 0.4), {"-0.6", "0.4", "-5"}},
      {decl(TypeBool), {"yes", "off", "1", "FALSE"}},
      {decl(TypeColor), {"#ff8800", "00000000", "ffffff80", "pink", ""}},
      {decl(TypeChoice, 0, 0, {"fast", "slow", "", "a b"}), {"fast", " slow ", "", "a b"}},
      {decl(TypeKey), allKeys},
  };
  for (const roundTrip& c : cases) {
    for (const std::string& raw : c.raws) {
      SCOPED_TRACE(c.d.Type + " " + raw);
      auto [v, err] = c.d.parse(raw);
      ASSERT_FALSE(err) << err->msg;
      const std::string text = v.String();
      auto [back, err2] = c.d.parse(text);
      ASSERT_FALSE(err2) << err2->msg;
      if (c.d.Type == TypeNumber) {
        EXPECT_EQ(back.String(), text);
      } else {
        EXPECT_EQ(back, v) << text;
      }
    }
  }
}

TEST(SettingParse, ReadDecimalTakesOnlyDecimalNotation) {
  const std::pair<std::string, bool> cases[] = {
      {"0", true},     {"-0.5", true}, {"+.5e-3", true}, {"12E+2", true}, {"nan", false},
      {"inf", false},  {"0x1p3", false}, {" 1", false},  {"1 ", false},   {"", false},
      {"+", false},    {"1e1000", false}, {"1e-1000", true},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(readDecimal(text).second, ok) << text;
  EXPECT_EQ(readDecimal("+.5e-3").first, 0.0005);
  EXPECT_TRUE(std::signbit(readDecimal("-1e-1000").first));
}

Setting named(std::string id, Setting s) {
  s.ID = id;
  s.Label = id;
  return s;
}

TEST(SettingsStore, DeclareMovesValuesAcrossTypeChangesAndRemovals) {
  settingsStore st;
  Setting speedInt = named("speed", decl(TypeInt));
  speedInt.Default = IntValue(1);
  Setting speedNum = named("speed", decl(TypeNumber));
  speedNum.Default = num(0.5);
  Setting other = named("other", decl(TypeBool));
  other.Default = boolean(true);

  st.declare({speedInt, other});
  st.set("speed", IntValue(7));
  EXPECT_EQ(st.get("speed"), std::make_pair(IntValue(7), true));

  st.declare({speedInt, other});  // the same declarations keep the value
  EXPECT_EQ(st.get("speed").first, IntValue(7));

  st.declare({other});  // dropped: its text is kept
  EXPECT_FALSE(st.get("speed").second);
  st.declare({speedInt, other});  // declared again: the text comes back
  EXPECT_EQ(st.get("speed").first, IntValue(7));

  st.declare({speedNum, other});  // another type: the new default
  EXPECT_EQ(st.get("speed").first, num(0.5));
  EXPECT_EQ(st.get("other").first, boolean(true));
}

TEST(SettingsStore, TextThatDoesNotParseWaitsForADeclarationThatTakesIt) {
  settingsStore st;
  Setting level = named("level", decl(TypeInt));
  level.Default = IntValue(1);
  Setting mode = named("level", decl(TypeChoice, 0, 0, {"high", "low"}));
  mode.Default = choice("low");

  EXPECT_THAT(st.apply({{"set.level", " high "}}), IsEmpty());
  st.declare({level});
  EXPECT_EQ(st.get("level").first, IntValue(1));  // "high" is no number: the default
  st.declare({mode});
  EXPECT_EQ(st.get("level").first, choice("high"));  // the text was kept and now parses
  st.declare({level});
  st.declare({mode});
  EXPECT_EQ(st.get("level").first, choice("low"));  // it was taken, so it is gone
}

TEST(SettingsStore, FirstOfTwoDeclarationsWithOneIDCounts) {
  settingsStore st;
  Setting a = named("x", decl(TypeBool));
  a.Default = boolean(true);
  Setting b = named("x", decl(TypeInt));
  b.Default = IntValue(9);
  st.declare({a, b});
  EXPECT_EQ(st.get("x").first, boolean(true));
  EXPECT_EQ(st.decl("x").first.Type, TypeBool);
  EXPECT_EQ(st.declarations().size(), 2u);
}

TEST(SettingsStore, SetOfAnUndeclaredIDKeepsItsText) {
  settingsStore st;
  st.set("late", IntValue(4));
  EXPECT_FALSE(st.get("late").second);
  Setting late = named("late", decl(TypeInt));
  st.declare({late});
  EXPECT_EQ(st.get("late").first, IntValue(4));
}

TEST(SettingsStore, ApplyTakesSetKeysInOrderAndReportsBadValues) {
  settingsStore st;
  Setting zoom = named("zoom", decl(TypeNumber, 0, 10));
  zoom.Default = num(1);
  st.declare({zoom});
  EXPECT_THAT(st.apply({{"set.zoom", "2"}, {"set.nosuch", "x"}, {"enabled", "1"}}), IsEmpty());
  EXPECT_EQ(st.get("zoom").first, num(2));
  EXPECT_FALSE(st.get("enabled").second);
  Setting nosuch = named("nosuch", decl(TypeChoice, 0, 0, {"x"}));
  Setting enabled = named("enabled", decl(TypeBool));
  enabled.Default = boolean(false);
  st.declare({zoom, nosuch, enabled});
  EXPECT_EQ(st.get("nosuch").first, choice("x"));
  EXPECT_EQ(st.get("enabled").first, boolean(false));  // "enabled" was never a setting's key

  EXPECT_THAT(st.apply({{"set.zoom", "two"}, {"set.enabled", "maybe"}, {"set.nosuch", "x"}}),
              ElementsAre(R"("enabled": want true or false, got "maybe")",
                          R"("zoom": want a number, got "two")"));
  EXPECT_EQ(st.get("zoom").first, num(2));
}

TEST(SettingsStore, DeclarationsAndLookups) {
  settingsStore st;
  EXPECT_THAT(st.declarations(), IsEmpty());
  EXPECT_FALSE(st.decl("a").second);
  Setting a = named("a", decl(TypeKey));
  a.Default = key("f9");
  st.declare({a});
  auto [d, found] = st.decl("a");
  ASSERT_TRUE(found);
  EXPECT_EQ(d.Default, key("f9"));
  EXPECT_EQ(st.get("a").first, key("f9"));
  EXPECT_NE(newSettingsStore(), nullptr);
}

}  // namespace
}  // namespace skylark::plugin
