/*
 * Checks the command-line flag parser and its helpers by feeding argument lists to ParseFlags and
 * checking the outcome (parsed, help or usageError), the leftover arguments, the complaint text
 * and the fields written into a Flags value. Most tests are tables of cases run in a loop, and
 * SCOPED_TRACE names each argument list so a failure points at its case. Other tests read the two
 * flag tables back through defOf and the usage text. The rest check which arguments argsWithout
 * and splitPath take out, and how parseWith and splitList break a comma list.
 */
#include "runner/flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace larkbench {
namespace {

using Args = std::vector<std::string>;
using Outcome = ParseResult::Outcome;

// Brackets each argument so empty ones and spaces stay visible in a trace: {"", "-x 1"} gives
// "[][-x 1]".
std::string joined(const Args& args) {
  std::string s;
  for (const auto& a : args) s += "[" + a + "]";
  return s;
}

TEST(ParseFlags, ValueAndBoolForms) {
  struct Case {
    Args args;
    // A check on the parsed Flags, since each case looks at different fields.
    std::function<bool(const Flags&)> holds;
  };
  const std::vector<Case> cases = {
      {{"-ticks", "7"}, [](const Flags& f) { return f.ticks == 7; }},
      {{"-ticks=7"}, [](const Flags& f) { return f.ticks == 7; }},
      {{"--ticks", "7"}, [](const Flags& f) { return f.ticks == 7; }},
      {{"--ticks=7"}, [](const Flags& f) { return f.ticks == 7; }},
      {{"--zone-at", "4", "--hit-every=2"},
       [](const Flags& f) { return f.zoneAt == 4 && f.hitEvery == 2; }},
      // A value flag takes the next argument even when it begins with a dash.
      {{"--shield", "-1"}, [](const Flags& f) { return f.shield == -1; }},
      {{"--xp", "9000000000"}, [](const Flags& f) { return f.xp == 9000000000LL; }},
      {{"-life=55.5", "-anim-len", ".25"},
       [](const Flags& f) { return f.life == 55.5 && f.animLen == 0.25; }},
      {{"--terrain", "town"}, [](const Flags& f) { return f.terrain == "town"; }},
      {{"--with=a.lua,b=c.lua"}, [](const Flags& f) { return f.with == "a.lua,b=c.lua"; }},
      {{"--held-keys="}, [](const Flags& f) { return f.heldKeys.empty(); }},
      {{"-quiet"}, [](const Flags& f) { return f.quiet; }},
      {{"--quiet"}, [](const Flags& f) { return f.quiet; }},
      {{"-quiet=true"}, [](const Flags& f) { return f.quiet; }},
      {{"--not-ok=1"}, [](const Flags& f) { return f.notOk; }},
      {{"-allow-keys=T", "--allow-mouse=TRUE", "-allow-override=True", "-realtime=t"},
       [](const Flags& f) {
         return f.allowKeys && f.allowMouse && f.allowOverride && f.realtime;
       }},
      {{"-map=false"}, [](const Flags& f) { return !f.map; }},
      {{"--map=false"}, [](const Flags& f) { return !f.map; }},
      {{"-focused=0", "-map=F"}, [](const Flags& f) { return !f.focused && !f.map; }},
      {{"-map=FALSE", "-focused=False", "-tac=f"},
       [](const Flags& f) { return !f.map && !f.focused && !f.tac; }},
      // The last setting wins.
      {{"-map=false", "-map"}, [](const Flags& f) { return f.map; }},
      {{"-ticks", "1", "--ticks=2"}, [](const Flags& f) { return f.ticks == 2; }},
  };
  // Every case here must parse fully: no complaint and no leftover arguments.
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    Flags f;
    ParseResult r = ParseFlags(c.args, f);
    // The complaint is streamed so a failed parse shows why.
    EXPECT_EQ(r.outcome, Outcome::parsed) << r.complaint;
    EXPECT_TRUE(r.rest.empty());
    EXPECT_TRUE(c.holds(f));
  }
}

TEST(ParseFlags, StopsAtFirstNonFlag) {
  struct Case {
    Args args;
    Args rest;
    // The expected values of untouched fields show the defaults: ticks 3 and map true.
    int ticks;
    bool map;
  };
  // A lone "-" or an empty argument counts as a non-flag and stays in rest. Only the first "--" is
  // dropped, so in "-map=false -- --" the second "--" is left over.
  const std::vector<Case> cases = {
      // A bool takes no separate value: "false" is the first non-flag.
      {{"--map", "false", "--ticks", "9"}, {"false", "--ticks", "9"}, 3, true},
      {{"-ticks", "5", "extra", "-ticks", "6"}, {"extra", "-ticks", "6"}, 5, true},
      {{"-", "-ticks", "5"}, {"-", "-ticks", "5"}, 3, true},
      {{"--", "-ticks", "5"}, {"-ticks", "5"}, 3, true},
      {{"-map=false", "--", "--"}, {"--"}, 3, false},
      {{"", "-ticks", "5"}, {"", "-ticks", "5"}, 3, true},
      // What follows the stop is ignored even when it would be an error.
      {{"x", "--nope", "-ticks=abc"}, {"x", "--nope", "-ticks=abc"}, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    Flags f;
    ParseResult r = ParseFlags(c.args, f);
    EXPECT_EQ(r.outcome, Outcome::parsed) << r.complaint;
    EXPECT_EQ(r.rest, c.rest);
    EXPECT_EQ(f.ticks, c.ticks);
    EXPECT_EQ(f.map, c.map);
  }
}

// The last case shows that help wins even after valid flags, and that the unknown "-nope" after it
// is never reported.
TEST(ParseFlags, HelpRequests) {
  for (const Args& args : std::vector<Args>{
           {"-h"}, {"-help"}, {"--h"}, {"--help"}, {"-ticks", "4", "--help", "-nope"}}) {
    SCOPED_TRACE(joined(args));
    Flags f;
    EXPECT_EQ(ParseFlags(args, f).outcome, Outcome::help);
  }
}

// Complaints name a flag with one dash even when it was given with two. Unknown names are matched
// case by case, so "-Ticks" is unknown. A number that does not read gets "parse error", and one
// that reads but does not fit gets "value out of range".
TEST(ParseFlags, Complaints) {
  struct Case {
    Args args;
    std::string complaint;
  };
  // "08" fails because a leading 0 reads as octal, where 8 is no digit, while "017" is accepted as
  // 15 below. Underscores must sit between digits, so "_1", "1_" and "1__0" fail. Leading or
  // trailing spaces are never skipped.
  const std::vector<Case> cases = {
      {{"-nope"}, "flag provided but not defined: -nope"},
      {{"--nope=3"}, "flag provided but not defined: -nope"},
      {{"-Ticks", "3"}, "flag provided but not defined: -Ticks"},
      {{"-ticks"}, "flag needs an argument: -ticks"},
      {{"--quiet", "--life"}, "flag needs an argument: -life"},
      {{"-ticks", "abc"}, "invalid value \"abc\" for flag -ticks: parse error"},
      {{"--ticks=1.5"}, "invalid value \"1.5\" for flag -ticks: parse error"},
      {{"-ticks", ""}, "invalid value \"\" for flag -ticks: parse error"},
      {{"-ticks", "-life"}, "invalid value \"-life\" for flag -ticks: parse error"},
      {{"-ticks", "08"}, "invalid value \"08\" for flag -ticks: parse error"},
      {{"-ticks", "1__0"}, "invalid value \"1__0\" for flag -ticks: parse error"},
      {{"-ticks", "_1"}, "invalid value \"_1\" for flag -ticks: parse error"},
      {{"-ticks", "1_"}, "invalid value \"1_\" for flag -ticks: parse error"},
      {{"-ticks", "+"}, "invalid value \"+\" for flag -ticks: parse error"},
      {{"-ticks", " 3"}, "invalid value \" 3\" for flag -ticks: parse error"},
      {{"-ticks", "2147483648"},
       "invalid value \"2147483648\" for flag -ticks: value out of range"},
      {{"-damage=-2147483649"},
       "invalid value \"-2147483649\" for flag -damage: value out of range"},
      {{"-idle-ms", "99999999999999999999999"},
       "invalid value \"99999999999999999999999\" for flag -idle-ms: value out of range"},
      {{"-xp", "9223372036854775808"},
       "invalid value \"9223372036854775808\" for flag -xp: value out of range"},
      {{"-life", "1.5x"}, "invalid value \"1.5x\" for flag -life: parse error"},
      {{"-life", " 5"}, "invalid value \" 5\" for flag -life: parse error"},
      {{"-life", "5 "}, "invalid value \"5 \" for flag -life: parse error"},
      {{"-life="}, "invalid value \"\" for flag -life: parse error"},
      {{"-boss-dist", "1e999"}, "invalid value \"1e999\" for flag -boss-dist: value out of range"},
      {{"-boss-dist", "nan"}, "invalid value \"nan\" for flag -boss-dist: not a finite number"},
      {{"-x=-inf"}, "invalid value \"-inf\" for flag -x: not a finite number"},
      {{"-anim-len", "Infinity"},
       "invalid value \"Infinity\" for flag -anim-len: not a finite number"},
      {{"-map=yes"}, "invalid boolean value \"yes\" for -map: parse error"},
      {{"--quiet="}, "invalid boolean value \"\" for -quiet: parse error"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"-=3"}, "bad flag syntax: -=3"},
      {{"--=3"}, "bad flag syntax: --=3"},
      // The value is quoted with escapes.
      {{"-ticks", "a\"b\\\n\x01"},
       "invalid value \"a\\\"b\\\\\\n\\x01\" for flag -ticks: parse error"},
      {{"-ticks", "\xc3\xa9\xff"}, "invalid value \"\xc3\xa9\\xff\" for flag -ticks: parse error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    Flags f;
    ParseResult r = ParseFlags(c.args, f);
    EXPECT_EQ(r.outcome, Outcome::usageError);
    EXPECT_EQ(r.complaint, c.complaint);
  }
}

// Found by fuzzing: a flag name or a bad argument holding a line break split the complaint over
// several lines (and would have carried any control character to the terminal).
TEST(ParseFlags, ComplaintAboutANameWithALineBreakStaysOneLine) {
  // A name with a control character is quoted with escapes. A name with bad UTF-8 but no control
  // byte is kept raw, as the last case shows. For "--a\x1b[2J=1" the name ends at '=', so only
  // "-a\x1b[2J" is named.
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"-Twith\n\ns"}, "flag provided but not defined: \"-Twith\\n\\ns\""},
      {{"--a\x1b[2J=1"}, "flag provided but not defined: \"-a\\x1b[2J\""},
      {{"---x\ry"}, "bad flag syntax: \"---x\\ry\""},
      {{"-\xc3\xa9t\xff"}, "flag provided but not defined: -\xc3\xa9t\xff"},  // no control: as is
  };
  for (const auto& [args, complaint] : cases) {
    Flags f;
    ParseResult r = ParseFlags(args, f);
    EXPECT_EQ(r.outcome, Outcome::usageError);
    EXPECT_EQ(r.complaint, complaint);
  }
}

// Integer texts may carry a sign, a 0x, 0o or 0b prefix, a bare leading 0 for octal, and single
// underscores, even right after a prefix as in "0x_ff".
TEST(ParseFlags, NumberSyntax) {
  struct IntCase {
    std::string text;
    int want;
  };
  // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
  // int before it is negated.
  for (const auto& c : std::vector<IntCase>{{"2147483647", 2147483647},
                                           {"-2147483648", -2147483647 - 1},
                                           {"+5", 5},
                                           {"-0", 0},
                                           {"0", 0},
                                           {"0x1F", 31},
                                           {"0o17", 15},
                                           {"017", 15},
                                           {"0b101", 5},
                                           {"1_000", 1000},
                                           {"0x_ff", 255}}) {
    SCOPED_TRACE(c.text);
    Flags f;
    ASSERT_EQ(ParseFlags({"-ticks", c.text}, f).outcome, Outcome::parsed);
    EXPECT_EQ(f.ticks, c.want);
  }
  {
    Flags f;
    // xp holds 64 bits, so its lowest value parses where ticks would be out of range.
    ASSERT_EQ(ParseFlags({"-xp", "-9223372036854775808"}, f).outcome, Outcome::parsed);
    EXPECT_EQ(f.xp, INT64_MIN);
  }
  struct FloatCase {
    std::string text;
    double want;
  };
  for (const auto& c : std::vector<FloatCase>{
           {"-1", -1}, {"1e2", 100}, {".5", 0.5}, {"+2.", 2}, {"0x1p3", 8}, {"1e-400", 0}}) {
    SCOPED_TRACE(c.text);
    Flags f;
    ASSERT_EQ(ParseFlags({"-x", c.text}, f).outcome, Outcome::parsed);
    EXPECT_EQ(f.x, c.want);
  }
}

// Searches the scripted game's table, then the own-flag table. On a miss it records a failure and
// returns the first entry, so the caller can go on without a dangling reference.
const FlagDef& defOf(std::string_view name) {
  for (const auto* table : {&FlagTable(), &OwnFlagTable()}) {
    for (const FlagDef& def : *table) {
      if (name == def.name) return def;
    }
  }
  ADD_FAILURE() << "no flag " << name;
  return FlagTable().front();
}

// Each flag's table entry writes its own field: setting one flag by name changes exactly that
// flag's default text when read back through the table.
TEST(FlagTable, EachFlagWritesItsOwnField) {
  std::vector<FlagDef> all = FlagTable();
  all.insert(all.end(), OwnFlagTable().begin(), OwnFlagTable().end());
  for (const FlagDef& def : all) {
    SCOPED_TRACE(def.name);
    // An empty kind is taken here as a bool flag, which has no separate value.
    std::string kind = KindName(def);
    // A bool is set to the opposite of its default text so its field must change. Other flags get
    // "7" or "v" as a separate value, which changes the field only if its default differs from
    // these.
    Args args = kind.empty() ? Args{std::string("-") + def.name + "=" +
                                    (DefaultText(def) == "true" ? "false" : "true")}
                             : Args{std::string("--") + def.name, kind == "string" ? "v" : "7"};
    Flags f;
    ASSERT_EQ(ParseFlags(args, f).outcome, Outcome::parsed);
    Flags d;
    int changed = 0;
    for (const FlagDef& other : all) {
      // Each field is a variant of member pointers, and visit compares that member in the parsed
      // and the default Flags whatever its type.
      bool same = std::visit([&](auto m) { return f.*m == d.*m; }, other.field);
      if (!same) {
        ++changed;
        EXPECT_STREQ(other.name, def.name);
      }
    }
    // Exactly one field may differ: a count of 0 means the flag wrote nothing, and 2 or more means
    // it wrote another flag's field.
    EXPECT_EQ(changed, 1);
  }
}

// Each entry: the name, the kind unless it is a bool ("int" for 32 and 64 bits), and on the next
// line after a tab the help text with the default when it is not zero, false or empty, a number
// in the shortest text that reads back the same. The texts themselves are checked whole by the
// help case of tests/cli.
TEST(UsageText, EntryShapes) {
  const std::string usage = UsageText();
  const struct {
    const char* name;
    const char* head;
    const char* tail;
  } cases[] = {
      {"ticks", "  -ticks int\n    \t", " (default 3)\n"},
      {"xp", "  -xp int\n    \t", " (default 2350000000)\n"},
      {"anim-len", "  -anim-len float\n    \t", " (default 1.8)\n"},
      {"zone-at", "  -zone-at int\n    \t", "\n"},
      {"map", "  -map\n    \t", " (default true)\n"},
      {"tac", "  -tac\n    \t", "\n"},
      {"terrain", "  -terrain string\n    \t", "\n"},
      {"png-tick", "  -png-tick int\n    \t", "\n"},
  };
  for (const auto& c : cases) {
    // The help text comes from the table, so only the frame around it is checked: indent, kind,
    // newline, tab and default.
    const std::string entry = c.head + std::string(defOf(c.name).help) + c.tail;
    EXPECT_NE(usage.find(entry), std::string::npos) << entry;
  }
  // The usage must end in a newline.
  EXPECT_EQ(usage.back(), '\n');
}

// The names a part of the usage lists, in order.
std::vector<std::string> listedNames(const std::string& usage) {
  // Each entry starts a line with two spaces and a dash. The name runs to the space before the
  // kind, or to the newline for a bool. For "\n  -ticks int" it yields "ticks".
  std::vector<std::string> listed;
  std::size_t pos = 0;
  while ((pos = usage.find("\n  -", pos)) != std::string::npos) {
    // Skips the four matched characters so the search moves on past this entry.
    pos += 4;
    std::size_t end = usage.find_first_of(" \n", pos);
    listed.push_back(usage.substr(pos, end - pos));
  }
  return listed;
}

std::vector<std::string> sortedNames(const std::vector<FlagDef>& table) {
  std::vector<std::string> names;
  for (const FlagDef& def : table) names.push_back(def.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UsageText, ListsEveryFlagOnceSortedByName) {
  const std::string usage = UsageText();
  // own + 1 keeps the first newline in the first part. The second part then starts with "\n"
  // followed by the heading, which ends in a newline, so its first entry still matches "\n  -".
  const std::size_t own = usage.find("\n\nlarkbench's own flags:\n");
  ASSERT_NE(own, std::string::npos);
  EXPECT_EQ(listedNames(usage.substr(0, own + 1)), sortedNames(FlagTable()));
  EXPECT_EQ(listedNames(usage.substr(own + 1)), sortedNames(OwnFlagTable()));
  // Byte order puts a name before its longer relatives.
  EXPECT_LT(usage.find("  -buffs\n"), usage.find("  -buffs-unknown\n"));
  EXPECT_LT(usage.find("  -x float"), usage.find("  -xp int"));
  EXPECT_LT(usage.find("  -xp int"), usage.find("  -y float"));
}

// Own flags and the scripted game's flags share one Flags value and one parse.
TEST(ParseFlags, ReadsLarkbenchsOwnFlags) {
  Flags f;
  ParseResult r = ParseFlags({"--png", "out.png", "-png-tick=2", "--watch", "--ticks", "4"}, f);
  ASSERT_EQ(r.outcome, Outcome::parsed);
  EXPECT_EQ(f.png, "out.png");
  EXPECT_EQ(f.pngTick, 2);
  EXPECT_TRUE(f.watch);
  // Each use is recorded in order. at is the index of its first argument, and count is how many
  // arguments it took: 2 for "--png out.png", 1 for "-png-tick=2" or a bool.
  ASSERT_EQ(r.used.size(), 4u);
  EXPECT_STREQ(r.used[0].def->name, "png");
  EXPECT_EQ(r.used[0].at, 0u);
  EXPECT_EQ(r.used[0].count, 2u);
  EXPECT_EQ(r.used[1].at, 2u);
  EXPECT_EQ(r.used[1].count, 1u);
  EXPECT_STREQ(r.used[3].def->name, "ticks");
  EXPECT_EQ(r.used[3].at, 4u);
}

// Every form of the flag is removed, whatever its value. A flag's separate value and anything
// after the first non-flag or "--" are kept.
TEST(ArgsWithout, TakesOutEveryUseOfOneFlag) {
  struct Case {
    Args args, want;
  };
  const std::vector<Case> cases = {
      {{"--watch", "x.lua"}, {"x.lua"}},
      {{"x.lua", "-watch", "--ticks", "2", "--watch=true"}, {"x.lua", "--ticks", "2"}},
      {{"--ticks", "2", "d/x.lua", "--watch=false", "-quiet"}, {"--ticks", "2", "d/x.lua", "-quiet"}},
      // A flag's value is not a use of the flag it names.
      {{"--with", "--watch", "x.lua"}, {"--with", "--watch", "x.lua"}},
      // The target may be a flag's separate value; it stays where it is.
      {{"--with", "x.lua", "y.lua", "--watch"}, {"--with", "x.lua", "y.lua"}},
      // What follows the end of the flags is left alone.
      {{"--watch", "--", "--watch", "x.lua"}, {"--", "--watch", "x.lua"}},
      {{"x.lua", "stop", "--watch"}, {"x.lua", "stop", "--watch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    EXPECT_EQ(argsWithout(c.args, "watch"), c.want);
  }
}

// The own flags are checked on a default Flags too: all false or empty unless given.
TEST(ParseFlags, OwnFlagsParseLikeTheScriptedGamesFlags) {
  Flags f;
  ParseResult r = ParseFlags({"--virtual-time", "-expect", "golden.txt", "--expect-update=true",
                              "-json", "--strict", "x"},
                             f);
  EXPECT_EQ(r.outcome, Outcome::parsed);
  EXPECT_TRUE(f.virtualTime);
  EXPECT_EQ(f.expect, "golden.txt");
  EXPECT_TRUE(f.expectUpdate);
  EXPECT_TRUE(f.json);
  EXPECT_TRUE(f.strict);
  EXPECT_EQ(r.rest, Args{"x"});
  Flags d;
  EXPECT_FALSE(d.virtualTime || d.expectUpdate || d.json || d.strict);
  EXPECT_EQ(d.expect, "");
}

// The target is the first argument ending in lowercase ".lua" that does not start with a dash. It
// is taken out of rest wherever it sits, even when it is a flag's separate value, as with "--with
// a.lua". Case matters, so "X.LUA" and "x.Lua" do not qualify, and ".lua" alone does.
TEST(SplitPath, FindsTheTarget) {
  struct Case {
    Args args;
    std::optional<std::string> target;
    Args rest;
  };
  const std::vector<Case> cases = {
      {{"x.lua"}, "x.lua", {}},
      {{"--ticks", "2", "dir/p.lua", "--quiet"}, "dir/p.lua", {"--ticks", "2", "--quiet"}},
      // The separate value of a flag is taken when it is the first .lua argument.
      {{"--with", "a.lua", "b.lua"}, "a.lua", {"--with", "b.lua"}},
      {{"--with=a.lua", "b.lua"}, "b.lua", {"--with=a.lua"}},
      // Later .lua arguments go to the flag parser.
      {{"a.lua", "b.lua", "-x"}, "a.lua", {"b.lua", "-x"}},
      {{"X.LUA"}, std::nullopt, {"X.LUA"}},
      {{"x.Lua", "y.lua"}, "y.lua", {"x.Lua"}},
      {{".lua"}, ".lua", {}},
      {{"lua", "a.lu"}, std::nullopt, {"lua", "a.lu"}},
      {{"-x.lua"}, std::nullopt, {"-x.lua"}},
      {{"x.lua.bak", "--ticks"}, std::nullopt, {"x.lua.bak", "--ticks"}},
      {{}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    SplitArgs s = splitPath(c.args);
    EXPECT_EQ(s.target, c.target);
    EXPECT_EQ(s.rest, c.rest);
  }
}

// Items are split on commas, trimmed of whitespace and reduced to their last path part. Empty
// items and duplicates drop out, since the result is a set. An item whose base name equals the
// target is removed, compared with case, so "A.lua" stays beside target "a.lua". "dir/" becomes
// "dir".
TEST(ParseWith, WantedCompanions) {
  struct Case {
    std::string with, target;
    std::set<std::string> want;
  };
  const std::vector<Case> cases = {
      {"", "x.lua", {}},
      {" , ,", "x.lua", {}},
      {"b.lua, a.lua ,,\tc.lua\n", "x.lua", {"a.lua", "b.lua", "c.lua"}},
      {"other/dir/b.lua,/abs/c.lua", "x.lua", {"b.lua", "c.lua"}},
      // The target itself is dropped, even when named with a folder.
      {"x.lua,sub/x.lua,y.lua", "x.lua", {"y.lua"}},
      {"a.lua,a.lua,d/a.lua", "x.lua", {"a.lua"}},
      {"A.lua", "a.lua", {"A.lua"}},
      {"dir/", "x.lua", {"dir"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.with);
    EXPECT_EQ(parseWith(c.with, c.target), c.want);
  }
}

// Only whitespace at the ends of a piece is trimmed, so "a b" keeps its inner space. Duplicates
// are kept, unlike parseWith.
TEST(SplitList, TrimsAndDropsEmptyPieces) {
  struct Case {
    std::string list;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {",, ,", {}},
      {"w", {"w"}},
      {"w, esc ,,F9 ", {"w", "esc", "F9"}},
      {"\tleft\n,Right", {"left", "Right"}},
      {"a b,a,a", {"a b", "a", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(splitList(c.list), c.want);
  }
}

}  // namespace
}  // namespace larkbench
