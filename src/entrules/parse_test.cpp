#include <gtest/gtest.h>

#include "entrules/entrules.h"

namespace skylark::entrules {
namespace {

TEST(ParseTemplate, Errors) {
  struct {
    std::string in;
    std::string want;
  } cases[] = {
      {"", "template is empty"},
      {" \t\n", "template is empty"},
      {"\xC2\xA0", "template is empty"},  // a no-break space is white space too
      {"a&&b", "template \"a&&b\" has an empty term — a stray or doubled '&'"},
      {"a&", "template \"a&\" has an empty term — a stray or doubled '&'"},
      {"&a", "template \"&a\" has an empty term — a stray or doubled '&'"},
      {"!", "template \"!\" has an empty term — a stray or doubled '&'"},
      {"a & ! ", "template \"a & ! \" has an empty term — a stray or doubled '&'"},
      {"(", "term \"(\" in template \"(\" is not a valid pattern: missing ): (?i)("},
      {"ok & ! [x ", "term \"[x\" in template \"ok & ! [x \" is not a valid pattern: missing ]: [x"},
      {"a**", "term \"a**\" in template \"a**\" is not a valid pattern: bad repetition operator: **"},
      // Terms are taken in order: the bad pattern comes before the empty term.
      {"(&&", "term \"(\" in template \"(&&\" is not a valid pattern: missing ): (?i)("},
      {"\xff", "term \"\\xff\" in template \"\\xff\" is not a valid pattern: invalid UTF-8"},
  };
  for (const auto& c : cases) {
    auto [t, err] = parseTemplate(c.in);
    ASSERT_TRUE(err) << c.in;
    EXPECT_EQ(err->Message(), c.want);
    EXPECT_TRUE(t.terms.empty());
  }
}

TEST(ParseTemplate, TermsAndMatching) {
  struct {
    std::string tmpl;
    std::string path;
    bool want;
  } cases[] = {
      {"^Metadata/Monsters/MonsterMods/", "Metadata/Monsters/MonsterMods/Thorns", true},
      {"^Metadata/Monsters/MonsterMods/", "metadata/monsters/MONSTERMODS/Thorns", true},
      {"^Metadata/Monsters/MonsterMods/", "X/Metadata/Monsters/MonsterMods/Thorns", false},
      {"MonsterMods", "Metadata/Monsters/MonsterMods/Thorns", true},  // found anywhere
      {"Monsters&!Summoned", "Metadata/Monsters/Wolf", true},
      {"Monsters&!Summoned", "Metadata/Monsters/SUMMONED/Wolf", false},
      {"Monsters&!Summoned", "Metadata/Critters/Wolf", false},
      {"  Monsters  &  Wolf ", "Metadata/Monsters/Wolf", true},
      {"Monsters&Wolf", "Metadata/Monsters/Bear", false},
      {"! Summoned", "Metadata/Monsters/Wolf", true},
      {"!!Summoned", "Metadata/Monsters/!Summoned", false},  // one "!" negates, the next is literal
      {"!!Summoned", "Metadata/Monsters/Summoned", true},
      {"Wolf$", "Metadata/Monsters/Wolf", true},
  };
  for (const auto& c : cases) {
    auto [t, err] = parseTemplate(c.tmpl);
    ASSERT_FALSE(err) << c.tmpl << ": " << err->Message();
    EXPECT_EQ(t.src, c.tmpl);
    EXPECT_EQ(Matches(t, c.path), c.want) << c.tmpl << " on " << c.path;
  }
  auto [t, err] = parseTemplate(" a & !b & c ");
  ASSERT_EQ(t.terms.size(), 3u);
  EXPECT_FALSE(t.terms[0].negate);
  EXPECT_TRUE(t.terms[1].negate);
  EXPECT_FALSE(t.terms[2].negate);
}

TEST(TailAnchorWarning, FirstPieceEndingInDollar) {
  const std::string tail =
      " anchors on the end of the path with '$', but metadata paths are truncated at 128 "
      "characters, so this rule fails silently on longer ones — anchor on a distinctive middle "
      "fragment instead";
  struct {
    std::string in;
    std::string want;
  } cases[] = {
      {"Wolf$", "template \"Wolf$\"" + tail},
      {"a & ! Wolf$  ", "template \"a & ! Wolf$  \"" + tail},
      {"a$&b$", "template \"a$&b$\"" + tail},
      {"^Metadata/", ""},
      {"a$b", ""},
      {"", ""},
      {"!", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tailAnchorWarning(c.in), c.want) << c.in;
}

// The names, ignore flags and template sources of parsed rules, for comparing in one go.
std::vector<std::string> summary(const std::vector<compiled>& rules) {
  std::vector<std::string> out;
  for (const compiled& r : rules) {
    std::string s = r.name + (r.ignore ? " ignore" : " keep") + ":";
    for (const template_& t : r.templates) s += " [" + t.src + "]";
    out.push_back(s);
  }
  return out;
}

TEST(ParseRules, ProblemsAreSortedAndRulesKeptInOrder) {
  const Parsed p = parseRules(R"({"rules": [
    {"templates": ["x"]},
    {"name": " wolves ", "templates": ["Wolf", "a&&b", "Wolf$", "("], "ignore": true},
    {"name": "wolves", "templates": ["other"]},
    {"name": "  ", "templates": ["y"]},
    {"name": "bare", "note": "no templates at all"},
    {"name": "Zed", "templates": []}
  ]})");
  EXPECT_EQ(summary(p.rules),
            (std::vector<std::string>{"wolves ignore: [Wolf] [Wolf$]", "bare keep:", "Zed keep:"}));
  EXPECT_EQ(p.problems,
            (std::vector<std::string>{
                "rule \"wolves\" appears twice; the later one is ignored",
                "rule 0 has no name",
                "rule 3 has no name",
                "wolves: template \"Wolf$\" anchors on the end of the path with '$', but metadata "
                "paths are truncated at 128 characters, so this rule fails silently on longer ones "
                "— anchor on a distinctive middle fragment instead",
                "wolves: template \"a&&b\" has an empty term — a stray or doubled '&'",
                "wolves: term \"(\" in template \"(\" is not a valid pattern: missing ): (?i)(",
            }));
}

TEST(ParseRules, ProblemsSortInByteOrder) {
  // "é" is 0xC3 0xA9 and sorts after every ASCII letter.
  const Parsed p = parseRules(
      "{\"rules\":[{\"name\":\"\u00e9ta\",\"templates\":[\"\"]},"
      "{\"name\":\"zeta\",\"templates\":[\"\"]},{\"name\":\"Zeta\",\"templates\":[\"\"]}]}");
  EXPECT_EQ(p.problems, (std::vector<std::string>{"Zeta: template is empty", "zeta: template is empty",
                                                  "\xC3\xA9ta: template is empty"}));
}

TEST(ParseRules, KeysIgnoreCaseAndTheLaterWinsInFileOrder) {
  struct {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      // A decoded tree would keep these keys in an order of its own; the file's order decides.
      {R"({"rules":[{"name":"a","Name":"b","name":"c","templates":["x"]}]})", {"c keep: [x]"}},
      {R"({"rules":[{"name":"c","Name":"b","templates":["x"]}]})", {"b keep: [x]"}},
      {R"({"RULES":[{"NAME":"a","TEMPLATES":["x"],"IGNORE":true,"NOTE":"n"}]})",
       {"a ignore: [x]"}},
      {R"({"rules":[{"name":"a","templates":["x"],"Templates":["y","z"],"ignore":true,"Ignore":false}]})",
       {"a keep: [y] [z]"}},
      {R"({"rules":[{"name":"a","templates":["x"]}],"Rules":[{"name":"b","templates":["y"]}]})",
       {"b keep: [y]"}},
      // Other keys, whatever their values, are passed over.
      {R"({"_comment":["a",{"rules":1}],"version":2,"rules":[{"name":"a","extra":{"name":"no"},"templates":["x"]}],"z":null})",
       {"a keep: [x]"}},
      {R"({})", {}},
      {R"({"rules":[]})", {}},
  };
  for (const auto& c : cases) {
    const Parsed p = parseRules(c.text);
    EXPECT_TRUE(p.problems.empty()) << c.text << ": " << p.problems[0];
    EXPECT_EQ(summary(p.rules), c.want) << c.text;
  }
}

TEST(ParseRules, UnreadableFiles) {
  struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"", "parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
           "input; expected '[', '{', or a literal"},
      {"rules:", "parse error at line 1, column 1: syntax error while parsing value - invalid "
                 "literal; last read: 'r'"},
      {R"({"rules": [})", "parse error at line 1, column 12: syntax error while parsing value - "
                          "unexpected '}'; expected '[', '{', or a literal"},
      {"{} {}", "parse error at line 1, column 4: syntax error while parsing value - unexpected "
                "'{'; expected end of input"},
      {"{\"rules\":[{\"name\":\"\xff\"}]}",
       "parse error at line 1, column 20: syntax error while parsing value - invalid string: "
       "ill-formed UTF-8 byte; last read: '\"\xEF\xBF\xBD'"},
      {"[]", "the top level is a list, not an object"},
      {"null", "the top level is null, not an object"},
      {"\"rules\"", "the top level is a text, not an object"},
      {R"({"rules": {}})", "\"rules\" is an object, not a list"},
      {R"({"rules": null})", "\"rules\" is null, not a list"},
      {R"({"Rules": "all"})", "\"rules\" is a text, not a list"},
      {R"({"rules": [{"name":"a"}, 5]})", "rule 1 is a number, not an object"},
      {R"({"rules": [[]]})", "rule 0 is a list, not an object"},
      {R"({"rules": [{"name": 1}]})", "rule 0: \"name\" is a number, not text"},
      {R"({"rules": [{"name": ["a"]}]})", "rule 0: \"name\" is a list, not text"},
      {R"({"rules": [{"name":"a","note": {}}]})", "rule 0: \"note\" is an object, not text"},
      {R"({"rules": [{"name":"a","ignore": "yes"}]})",
       "rule 0: \"ignore\" is a text, not true or false"},
      {R"({"rules": [{"name":"a","ignore": null}]})", "rule 0: \"ignore\" is null, not true or false"},
      {R"({"rules": [{"name":"a","templates": "x"}]})",
       "rule 0: \"templates\" is a text, not a list of texts"},
      {R"({"rules": [{"name":"a","templates": ["x", true]}]})",
       "rule 0: template 1 is a boolean, not text"},
      {R"({"rules": [{"name":"a","templates": [["x"]]}]})", "rule 0: template 0 is a list, not text"},
      // The first type fault is the one reported...
      {R"({"rules": [{"name": 1, "ignore": 2}]})", "rule 0: \"name\" is a number, not text"},
      // ... unless the file is not JSON at all further on.
      {R"({"rules": 1, })", "parse error at line 1, column 14: syntax error while parsing object "
                            "key - unexpected '}'; expected string literal"},
  };
  for (const auto& c : cases) {
    const Parsed p = parseRules(c.text);
    EXPECT_TRUE(p.rules.empty()) << c.text;
    EXPECT_EQ(p.problems, std::vector<std::string>{"not readable JSON (" + c.want + ")"}) << c.text;
  }
}

TEST(ParseRules, DecoderReasonIsBounded) {
  // The decoder quotes the whole string literal it was reading.
  const std::string text = "{\"rules\": \"" + std::string(100000, 'a') + "\x01\"}";
  const Parsed p = parseRules(text);
  ASSERT_EQ(p.problems.size(), 1u);
  EXPECT_TRUE(p.problems[0].starts_with("not readable JSON (parse error at line 1, column"));
  EXPECT_TRUE(p.problems[0].ends_with("aaa…)")) << p.problems[0].substr(p.problems[0].size() - 20);
  EXPECT_LT(p.problems[0].size(), 300u);
}

TEST(ParseRules, DeepNestingIsNoTrouble) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  const Parsed p = parseRules("{\"x\":" + deep + ",\"rules\":[{\"name\":\"a\"}]}");
  EXPECT_TRUE(p.problems.empty());
  EXPECT_EQ(summary(p.rules), std::vector<std::string>{"a keep:"});
}

TEST(EmbeddedDesc, CountsRulesAndProblems) {
  EXPECT_EQ(embeddedDesc(parseRules(R"({"rules":[{"name":"a"},{"name":"b"}]})")), "2 embedded");
  EXPECT_EQ(embeddedDesc(parseRules(R"({"rules":[{"name":"a","templates":["x$", ""]},{}]})")),
            "1 embedded — 3 REJECTED: [a: template \"x$\" anchors on the end of the path with "
            "'$', but metadata paths are truncated at 128 characters, so this rule fails silently "
            "on longer ones — anchor on a distinctive middle fragment instead a: template is empty "
            "rule 1 has no name]");
  EXPECT_EQ(embeddedDesc(parseRules("nope")),
            "0 embedded — 1 REJECTED: [not readable JSON (parse error at line 1, column 2: syntax "
            "error while parsing value - invalid literal; last read: 'no')]");
}

}  // namespace
}  // namespace skylark::entrules
