// PLUGINS.md's "Testing a plugin" and types-test/larkbench_test.lua against what a test file
// really gets.
//
// The names come from the real thing: a test file run through RunTestFile walks its own globals
// (set against a bare sandboxed state's, what is new or changed is the test files' own) and
// larkbench's fields, each found name declared as a test of its own; the run's methods are the
// table InstallRunAPI installs, read from its metatable; the assert forms and the words of their
// spellings are those of the assert.lua compiled in; larkbench.run's options are the flags it
// takes by name and its own keys. The same test file then tries every name the documentation
// or the annotations give, on a real run and the real assert table: one test each, which passes
// when the name is there. The checks: every installed name is documented in PLUGINS.md's
// section and declared in the annotation file, everything either names exists, and the
// annotation file compiles as Lua.
#include <gtest/gtest.h>
#include <lua.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "docs_text.h"
#include "runner/flags.h"
#include "sandbox/sandbox.h"
#include "testing/assert.h"
#include "testing/test_file.h"
#include "testing/test_run.h"

namespace {

namespace fs = std::filesystem;

const char* const annotations = "types-test/larkbench_test.lua";

std::set<std::string> split(const std::string& s, const std::string& seps) {
  std::set<std::string> out;
  std::string cur;
  for (char c : s + seps[0]) {
    if (seps.find(c) != std::string::npos) {
      if (!cur.empty()) out.insert(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// The run's methods as InstallRunAPI installs them: the table its metatable's __index looks in.
std::set<std::string> installedRunMethods() {
  std::set<std::string> out;
  lua_State* L = luaL_newstate();
  larkbench::testing::runRegistry runs("");
  struct call {
    larkbench::testing::runRegistry* runs;
  } c{&runs};
  const int status = lua_cpcall(
      L,
      [](lua_State* S) {
        larkbench::testing::InstallRunAPI(S, *static_cast<call*>(lua_touserdata(S, 1))->runs);
        return 0;
      },
      &c);
  EXPECT_EQ(status, 0);
  luaL_getmetatable(L, "larkbench.run");
  lua_getfield(L, -1, "__index");
  if (lua_getupvalue(L, -1, 1) != nullptr && lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) out.insert(lua_tostring(L, -2));
      lua_pop(L, 1);
    }
  }
  lua_close(L);
  out.insert("world");  // answered by __index itself
  return out;
}

// The keys of one `local NAME = {...}` table of assert.lua: its form names, or its words.
std::set<std::string> assertTableKeys(const std::string& name) {
  const std::string text(skylark::embedded::testAssert());
  const std::string open = "local " + name + " = {";
  const auto b = text.find(open);
  if (b == std::string::npos) return {};
  const auto e = text.find('}', b);
  const std::string body = text.substr(b + open.size(), e - b - open.size());
  static const std::regex key(R"re((?:^|[,{\s])(?:([a-z_]+)|\["([a-z_]+)"\])\s*=)re");
  std::set<std::string> out;
  for (std::sregex_iterator it(body.begin(), body.end(), key), end; it != end; ++it) {
    out.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
  }
  return out;
}

// larkbench.run's keys: the flags it takes by name, with "_" for "-", and its own.
std::set<std::string> installedOptions() {
  std::set<std::string> out = {"plugin", "with", "scenario", "set", "virtual_time"};
  const std::set<std::string> notTaken = {"ticks", "with", "scenario", "set"};
  for (const larkbench::FlagDef& d : larkbench::FlagTable()) {
    std::string key = d.name;
    if (notTaken.count(key)) continue;
    for (char& c : key) c = c == '-' ? '_' : c;
    out.insert(key);
  }
  return out;
}

std::string luaList(const std::set<std::string>& names) {
  std::string out = "{";
  for (const std::string& n : names) out += "\"" + n + "\", ";
  return out + "}";
}

// What the test state showed: the names of its passing tests, by their first word.
struct walked {
  std::map<std::string, std::set<std::string>> found;  // "global" -> {"describe", ...}
  std::string why;                                     // a file that did not load
};

// The globals of a bare sandboxed state, each with its Lua type's name.
std::set<std::string> bareGlobals() {
  lua_State* L = skylark::sandbox::newLState(skylark::base::RealClock());
  std::set<std::string> out;
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      out.insert(std::string(lua_tostring(L, -2)) + " " + lua_typename(L, lua_type(L, -1)));
    }
    lua_pop(L, 1);
  }
  skylark::sandbox::closeLState(L);
  return out;
}

// Runs the walking and trying test file once.
const walked& walk() {
  static const walked result = [] {
    const docs::TestingNames doc = docs::DocumentedTesting(docs::ReadRepoFile("PLUGINS.md"));
    const docs::TestingNames ann = docs::AnnotatedTesting(docs::ReadRepoFile(annotations));
    std::set<std::string> methods = installedRunMethods(), spellings = doc.spellings;
    methods.insert(doc.runMethods.begin(), doc.runMethods.end());
    methods.insert(ann.runMethods.begin(), ann.runMethods.end());
    spellings.insert(ann.spellings.begin(), ann.spellings.end());
    std::set<std::string> options = installedOptions();
    options.insert(ann.options.begin(), ann.options.end());

    const std::string file =
        "for k, v in pairs(_G) do\n"
        "  if type(k) == 'string' then it('global ' .. k .. ' ' .. type(v), function() end) end\n"
        "end\n"
        "for k, v in pairs(larkbench) do it('larkbench ' .. k .. ' ' .. type(v), function() end) end\n"
        "local function newRun(opts)\n"
        "  opts = opts or {}\n"
        "  opts.plugin = opts.plugin or 'plugins/p.lua'\n"
        "  return larkbench.run(opts)\n"
        "end\n"
        "for _, m in ipairs(" + luaList(methods) + ") do\n"
        "  it('method ' .. m, function()\n"
        "    assert.equal(m == 'world' and 'table' or 'function', type(newRun()[m]))\n"
        "  end)\n"
        "end\n"
        "local function follow(path)\n"
        "  local v = assert\n"
        "  for word in path:gmatch('[^.]+') do v = v[word] end\n"
        "  return type(v)\n"
        "end\n"
        "for _, s in ipairs(" + luaList(spellings) + ") do\n"
        "  it('form ' .. s, function() assert.equal('function', follow(s)) end)\n"
        "end\n"
        "for _, s in ipairs(" + luaList(ann.chains) + ") do\n"
        "  it('chain ' .. s, function() assert.equal('table', follow(s)) end)\n"
        "end\n"
        "for _, k in ipairs(" + luaList(options) + ") do\n"
        "  it('option ' .. k, function()\n"
        "    local opts = {}\n"
        "    opts[k] = {}\n"
        "    local ok, e = pcall(newRun, opts)\n"
        "    assert(ok or not tostring(e):find('no option', 1, true), e)\n"
        "  end)\n"
        "end\n";

    char tmpl[] = "/tmp/larkbench-testing-XXXXXX";
    walked w;
    if (mkdtemp(tmpl) == nullptr) {
      w.why = "no temporary folder";
      return w;
    }
    const fs::path dir = tmpl;
    fs::create_directories(dir / "plugins");
    std::ofstream(dir / "plugins" / "p.lua") << "plugin = { name = \"P\" }\n";
    std::ofstream(dir / "walk_test.lua") << file;
    const larkbench::testing::fileResult r =
        larkbench::testing::RunTestFile((dir / "walk_test.lua").string(), {});
    fs::remove_all(dir);
    if (!r.loaded) w.why = r.loadError;
    const std::set<std::string> bare = bareGlobals();
    for (const larkbench::testing::testResult& t : r.tests) {
      if (t.outcome != larkbench::testing::testResult::Outcome::passed) continue;
      const auto space = t.name.find(' ');
      const std::string kind = t.name.substr(0, space), rest = t.name.substr(space + 1);
      if (kind == "global") {
        // A global the bare state has with the same type is Lua's own, not the test files'.
        if (!bare.count(rest)) w.found["global"].insert(rest.substr(0, rest.find(' ')));
      } else if (kind == "larkbench") {
        w.found["larkbench"].insert(rest.substr(0, rest.find(' ')));
      } else {
        w.found[kind].insert(rest);
      }
    }
    return w;
  }();
  return result;
}

const std::set<std::string>& found(const std::string& kind) {
  static const std::set<std::string> none;
  const auto it = walk().found.find(kind);
  return it == walk().found.end() ? none : it->second;
}

// Every name of want is in named, and named holds no name that is not in have.
void expectCovers(const std::set<std::string>& want, const std::set<std::string>& named,
                  const std::set<std::string>& have, const std::string& where,
                  const std::string& what) {
  for (const std::string& n : want) {
    EXPECT_TRUE(named.count(n)) << where << " does not name the " << what << " " << n;
  }
  for (const std::string& n : named) {
    EXPECT_TRUE(have.count(n)) << where << " names the " << what << " " << n
                               << ", which a test file does not have";
  }
}

docs::TestingNames documented() { return docs::DocumentedTesting(docs::ReadRepoFile("PLUGINS.md")); }
docs::TestingNames annotated() { return docs::AnnotatedTesting(docs::ReadRepoFile(annotations)); }

TEST(TestCoverage, TheWalkFindsWhatATestFileHas) {
  // Guards the comparisons: a walk that found nothing would leave nothing to miss.
  ASSERT_EQ(walk().why, "");
  EXPECT_TRUE(found("global").count("describe"));
  EXPECT_TRUE(found("global").count("assert"));  // a table here, a function in the bare state
  EXPECT_FALSE(found("global").count("pairs"));
  EXPECT_TRUE(found("larkbench").count("run"));
  EXPECT_TRUE(installedRunMethods().count("tick"));
  EXPECT_EQ(found("method"), installedRunMethods()) << "the run's methods a test state has";
  EXPECT_TRUE(assertTableKeys("names").count("equal"));
  EXPECT_TRUE(assertTableKeys("names").count("nil"));
  EXPECT_TRUE(assertTableKeys("negators").count("not"));
  EXPECT_TRUE(installedOptions().count("allow_keys"));
  for (const std::string& o : installedOptions()) {
    EXPECT_TRUE(found("option").count(o)) << "larkbench.run does not take " << o;
  }
}

TEST(TestCoverage, GlobalsAndTheRunAreDocumentedAndDeclared) {
  const std::set<std::string> methods = installedRunMethods();
  for (const auto& [where, names] : {std::pair{std::string("PLUGINS.md's \"Testing a plugin\""),
                                               documented()},
                                     std::pair{std::string(annotations), annotated()}}) {
    expectCovers(found("global"), names.globals, found("global"), where, "global");
    expectCovers(found("larkbench"), names.larkbench, found("larkbench"), where, "larkbench field");
    expectCovers(methods, names.runMethods, found("method"), where, "run method");
  }
}

TEST(TestCoverage, EveryAssertFormIsDocumentedAndDeclared) {
  std::set<std::string> words = assertTableKeys("names");
  for (const char* table : {"noops", "negators"}) {
    for (const std::string& w : assertTableKeys(table)) words.insert(w);
  }
  const docs::TestingNames ann = annotated();
  std::set<std::string> annotatedSpellings = ann.spellings;
  annotatedSpellings.insert(ann.chains.begin(), ann.chains.end());
  for (const auto& [where, spellings] :
       {std::pair{std::string("PLUGINS.md's \"Testing a plugin\""), documented().spellings},
        std::pair{std::string(annotations), annotatedSpellings}}) {
    std::set<std::string> used;
    for (const std::string& s : spellings) {
      for (const std::string& w : split(s, "._")) used.insert(w);
    }
    for (const std::string& w : words) {
      EXPECT_TRUE(used.count(w)) << where << " spells no assertion with the word " << w;
    }
  }
  for (const std::string& s : documented().spellings) {
    EXPECT_TRUE(found("form").count(s)) << "PLUGINS.md shows assert." << s
                                        << ", which the assert table does not take";
  }
  for (const std::string& s : ann.spellings) {
    EXPECT_TRUE(found("form").count(s)) << annotations << " declares assert." << s
                                        << ", which the assert table does not take";
  }
  for (const std::string& s : ann.chains) {
    EXPECT_TRUE(found("chain").count(s)) << annotations << " declares the chain assert." << s
                                         << ", which the assert table does not take";
  }
}

TEST(TestCoverage, AnnotationsDeclareEveryRunOption) {
  expectCovers(installedOptions(), annotated().options, found("option"), annotations,
               "larkbench.run option");
}

TEST(TestCoverage, AnnotationsCompileAsLua) {
  const std::string text = docs::ReadRepoFile(annotations);
  ASSERT_FALSE(text.empty());
  lua_State* L = luaL_newstate();
  const int status = luaL_loadbuffer(L, text.data(), text.size(), "@types-test/larkbench_test.lua");
  EXPECT_EQ(status, 0) << lua_tostring(L, -1);
  lua_close(L);
}

}  // namespace
