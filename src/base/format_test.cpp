#include "base/format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace skylark::base {
namespace {

using namespace std::chrono_literals;

struct formatCase {
  const char* format;
  Args args;
  std::string want;
};

void expectAll(const std::vector<formatCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.format, c.args), c.want) << "format " << c.format;
  }
}

TEST(Format, TextsAndValues) {
  expectAll({
      {"plain", {}, "plain"},
      {"", {}, ""},
      {"100%%", {}, "100%"},
      {"%s|%s", {"a b", std::string("")}, "a b|"},
      {"%s", {Error("boom")}, "boom"},
      {"%s", {std::vector<std::string>{"a", "b"}}, "[a b]"},
      {"%s", {1500ms}, "1.5s"},
      {"%v", {std::vector<std::string>{"a", "b", "c"}}, "[a b c]"},
      {"%v", {std::vector<std::string>{}}, "[]"},
      {"%v %v", {true, false}, "true false"},
      {"%v", {Error("no such file")}, "no such file"},
      {"%v %v", {50ms, 250us}, "50ms 250µs"},
      {"%v %v %v", {-7, std::uint64_t{7}, 0.05}, "-7 7 0.05"},
      {"%v", {"text"}, "text"},
      {"%q", {"a\"b"}, "\"a\\\"b\""},
      {"%q", {Error("bad\n")}, "\"bad\\n\""},
      {"%q", {std::vector<std::string>{"a b", "c"}}, "[\"a b\" \"c\"]"},
      {"%w", {Error("inner")}, "inner"},
  });
}

TEST(Format, WholeNumbers) {
  expectAll({
      {"%d", {0}, "0"},
      {"%d %d", {-42, 42u}, "-42 42"},
      {"%d", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
      {"%d", {std::numeric_limits<std::uint64_t>::max()}, "18446744073709551615"},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"%05d", {-42}, "-0042"},
      {"%X %x", {255, 255}, "FF ff"},
      {"%06X", {0x3B30}, "003B30"},
      {"%08X", {0xFF3B30FFu}, "FF3B30FF"},
      {"%08X", {0xFFu}, "000000FF"},
      {"%08X", {std::uint32_t{0x34C75980}}, "34C75980"},
      {"%X", {-255}, "-FF"},
      {"%-08X|", {255}, "FF      |"},  // left alignment wins over zeros
  });
}

TEST(Format, FixedPointRoundsTheBinaryValueTiesToEven) {
  expectAll({
      {"%.2f %.2f", {0.125, 0.375}, "0.12 0.38"},  // exact ties
      {"%.2f", {1.005}, "1.00"},                    // 1.00499999999999989...
      {"%.0f %.0f %.0f %.0f", {0.5, 1.5, 2.5, -2.5}, "0 2 2 -2"},
      {"%.1f %.1f", {0.25, 0.35}, "0.2 0.3"},  // 0.35 is 0.34999999999999997...
      {"%.0f", {-0.4}, "-0"},
      {"%.1f", {2}, "2.0"},  // whole numbers are accepted
      {"%.0f", {std::uint64_t{7}}, "7"},
      {"%f", {1.5}, "1.500000"},
      {"%.3f", {1e-10}, "0.000"},
      {"%.0f", {1e21}, "1000000000000000000000"},
      {"%.0f", {std::numeric_limits<double>::max()},
       "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
       "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
       "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
       "168738177180919299881250404026184124858368"},
      {"%.2f %.1f %.0f", {NAN, INFINITY, -INFINITY}, "NaN +Inf -Inf"},
      {"%6.1f|%06.1f|%-6.1f|", {-1.25, -1.25, -1.25}, "  -1.2|-001.2|-1.2  |"},
      {"%05.1f", {INFINITY}, " +Inf"},  // not a number to fill with zeros
      {"%.400f", {-0.5}, "-0.5" + std::string(399, '0')},  // longer than the usual buffer
  });
}

// Whole numbers, and numbers that are whole once scaled by 10^N, are printed through integer
// arithmetic; every form it serves must read exactly as the general conversion writes it.
TEST(Format, FixedPointIntegerPath) {
  const double two53 = 9007199254740992.0;
  struct {
    double in;
    const char* want0;
    const char* want1;
    const char* want2;
  } cases[] = {
      {0.0, "0", "0.0", "0.00"},
      {-0.0, "-0", "-0.0", "-0.00"},
      {1e15, "1000000000000000", "1000000000000000.0", "1000000000000000.00"},
      {two53, "9007199254740992", "9007199254740992.0", "9007199254740992.00"},
      {two53 + 2, "9007199254740994", "9007199254740994.0", "9007199254740994.00"},
      {-1.5, "-2", "-1.5", "-1.50"},
      {0.125, "0", "0.1", "0.12"},
      {NAN, "NaN", "NaN", "NaN"},
      {INFINITY, "+Inf", "+Inf", "+Inf"},
      {-INFINITY, "-Inf", "-Inf", "-Inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sprintf("%.0f", c.in), c.want0) << c.want0;
    EXPECT_EQ(Sprintf("%.1f", c.in), c.want1) << c.want1;
    EXPECT_EQ(Sprintf("%.2f", c.in), c.want2) << c.want2;
    std::string appended = "x";
    AppendFixed(appended, c.in, 2);
    EXPECT_EQ(appended, std::string("x") + c.want2);
  }
  EXPECT_EQ(Sprintf("%.3f %.6f", 0.125, 0.125), "0.125 0.125000");
  EXPECT_EQ(Sprintf("%05.0f|%-6.1f|", -0.0, 1500.0), "-0000|1500.0|");

  // Against the general conversion, at every precision the integer path takes, for values on
  // both sides of its bounds and of each rounding boundary.
  std::vector<double> values = {0.0,  -0.0,   1.0,       -1.0,        0.5,        2.5,
                                0.1,  0.05,   1.005,     123.456,     1e-300,     -1e-300,
                                1e15, -1e15,  two53 - 1, two53,       two53 + 2,  two53 / 2,
                                two53 / 2 + 0.5, 4503599627370495.5, 1e22, 99.995, -0.0049};
  for (int i = 0; i < 2000; ++i) values.push_back((i - 1000) * 0.001);
  for (int i = 0; i < 200; ++i) values.push_back((i - 100) * 0.125);
  for (double v : values) {
    for (int prec = 0; prec <= 16; ++prec) {
      char buf[400];
      auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, prec);
      std::string got;
      AppendFixed(got, v, prec);
      ASSERT_EQ(got, std::string(buf, r.ptr)) << v << " at precision " << prec;
    }
  }
}

TEST(Format, WidthPadsByCharactersAndNeverCuts) {
  expectAll({
      {"%-10s|", {"ab"}, "ab        |"},
      {"%10s|", {"ab"}, "        ab|"},
      {"%-4s|", {"abcdef"}, "abcdef|"},
      {"%-4s|", {"é"}, "é   |"},
      {"%-6v|", {true}, "true  |"},
      {"%-8q|", {"x"}, "\"x\"     |"},
      {"%010s|", {"ab"}, "        ab|"},  // zeros only for numbers
  });
}

// Texts as the draw-op descriptions build them: kind names plus tag fill 14 columns.
TEST(Format, DescriptionLines) {
  expectAll({
      {"text%-10s %.0f,%.0f %s %q%s", {"", 10.0, 20.0, "FFFFFFFF", "hi", ""},
       "text           10,20 FFFFFFFF \"hi\""},
      {"circle%-8s %.0f,%.0f r=%.0f %s w=%.1f", {" [world]", 1000.0, 1000.0, 12.0, "FFFFFFFF", 1.0},
       "circle [world] 1000,1000 r=12 FFFFFFFF w=1.0"},
      {"%-14s %.0f,%.0f r=%.0f(world) %s", {"ground_circle_filled [tac]", 1200.0, 900.0, 80.0,
                                             "34C75980"},
       "ground_circle_filled [tac] 1200,900 r=80(world) 34C75980"},
      {"hud.print     %-12s %s %q%s", {"top-left", "FFFFFFFF", "hello", ""},
       "hud.print     top-left     FFFFFFFF \"hello\""},
  });
}

TEST(Format, MisuseIsMarkedNotFatal) {
  expectAll({
      {"%d", {"abc"}, "%!d(string=abc)"},
      {"%d", {true}, "%!d(bool=true)"},
      {"%d", {1.5}, "%!d(float64=1.5)"},
      {"%d", {2s}, "%!d(duration=2s)"},
      {"%s", {3}, "%!s(int=3)"},
      {"%s", {true}, "%!s(bool=true)"},
      {"%X", {"ab"}, "%!X(string=ab)"},
      {"%.1f", {"1.5"}, "%!f(string=1.5)"},
      {"%w", {"abc"}, "%!w(string=abc)"},
      {"%q", {7u}, "%!q(uint=7)"},
      {"%-10d|", {"abc"}, "%!d(string=abc)|"},  // no padding around the marker
      {"%z %d", {3, 4}, "%!z(int=3) 4"},       // an unknown verb uses its value
      {"%é", {1}, "%!é(int=1)"},              // a verb is a whole character
      {"%d and %s", {1}, "1 and %!s(MISSING)"},
      {"%d", {}, "%!d(MISSING)"},
      {"x", {"abc", 3}, "x%!(EXTRA string=abc, int=3)"},
      {"%d", {1, Error("e"), std::vector<std::string>{"a"}},
       "1%!(EXTRA error=e, []string=[a])"},
      {"100%", {}, "100%!(NOVERB)"},
      {"%-10", {"a"}, "%!(NOVERB)%!(EXTRA string=a)"},
      {"%99999d", {1}, "%!(BADWIDTH)1"},
      {"%.99999f", {1.0}, "%!(BADPREC)1.000000"},
  });
}

// Texts are borrowed, temporaries kept: a list of values built from temporaries may be used
// after the expression that made it.
TEST(Format, ArgsKeepTheirTemporaries) {
  std::string lvalue = "borrowed";
  Args args = {std::string("kept"), lvalue, std::vector<std::string>{"a", "b"}, Error("gone"),
               std::string_view("view"), "literal"};
  Args copied = args;
  EXPECT_EQ(Format("%s %s %v %v %s %s", copied), "kept borrowed [a b] gone view literal");
  std::string out = "> ";
  Appendf(out, "%d|%-6s|%q", 7, "ab", std::string("c\n"));
  EXPECT_EQ(out, "> 7|ab    |\"c\\n\"");
}

TEST(Format, HexAndPadding) {
  std::string out;
  AppendHex8(out, 0xFF3B30FF);
  AppendHex8(out, 0);
  AppendHex8(out, 0x1A);
  EXPECT_EQ(out, "FF3B30FF000000000000001A");
  out.clear();
  AppendPadded(out, "é", 4);
  AppendPadded(out, "abcdef", 4);
  AppendPadded(out, "", 2);
  EXPECT_EQ(out, "é   abcdef  ");
}

TEST(Errorf, FirstWrappedErrorBecomesTheCause) {
  Error inner("disk full");
  Error e = MakeError("save %s: %w", "a.txt", inner);
  EXPECT_EQ(e.msg, "save a.txt: disk full");
  ASSERT_NE(e.cause, nullptr);
  EXPECT_EQ(e.cause->msg, "disk full");

  Error two = MakeError("%w then %w", Error("first"), Error("second"));
  EXPECT_EQ(two.msg, "first then second");
  ASSERT_NE(two.cause, nullptr);
  EXPECT_EQ(two.cause->msg, "first");

  // The cause keeps its own chain.
  Error outer = MakeError("load: %w", e);
  ASSERT_NE(outer.cause, nullptr);
  ASSERT_NE(outer.cause->cause, nullptr);
  EXPECT_EQ(outer.cause->cause->msg, "disk full");
}

TEST(Errorf, OnlyWrapVerbsKeepACause) {
  for (const char* format : {"%v", "%s", "%q", "plain %%"}) {
    Error e = MakeError(format, Error("x"));
    EXPECT_EQ(e.cause, nullptr) << format;
  }
  Error bad = MakeError("%w", "not an error");
  EXPECT_EQ(bad.msg, "%!w(string=not an error)");
  EXPECT_EQ(bad.cause, nullptr);
}

TEST(FloatText, ShortestRoundTrip) {
  struct {
    double in;
    const char* want;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {0.05, "0.05"},
      {100, "100"},
      {1234567, "1234567"},
      {-1.5, "-1.5"},
      {123.456, "123.456"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.0001, "0.0001"},
      {1e-5, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.25e22, "1.25e+22"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {NAN, "NaN"},
      {INFINITY, "+Inf"},
      {-INFINITY, "-Inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatText(c.in), c.want) << c.want;
    if (std::isfinite(c.in)) {
      EXPECT_EQ(std::strtod(FloatText(c.in).c_str(), nullptr), c.in) << c.want;
    }
  }
}

TEST(ValueText, MatchesTheVVerb) {
  EXPECT_EQ(ValueText(Arg(std::vector<std::string>{"large", "town"})), "[large town]");
  EXPECT_EQ(ValueText(Arg(2.5)), "2.5");
  EXPECT_EQ(ValueText(Arg(150s)), "2m30s");
  EXPECT_EQ(ValueText(Arg(Error("gone"))), "gone");
}

}  // namespace
}  // namespace skylark::base
