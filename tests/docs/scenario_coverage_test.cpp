// PLUGINS.md's "Scripting the world" and types-scenario/scenario.lua against the world table a
// scenario really gets.
//
// larkbench::WorldFunctionNames() lists the world's functions as the runner installs them; a
// scenario run through larkbench walks its own world table and tries each handle method, so the
// list is held to the installed table too. The checks: every world function is documented in
// PLUGINS.md's section and declared in the annotation file, neither names one that is not
// there, and the annotation file compiles as Lua.
#include <gtest/gtest.h>
#include <lua.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "docs_text.h"
#include "runner/scenario.h"

namespace {

namespace fs = std::filesystem;

const char* const annotations = "types-scenario/scenario.lua";

std::set<std::string> installed() {
  const std::vector<std::string> names = larkbench::WorldFunctionNames();
  return {names.begin(), names.end()};
}

// Every installed name is in named, and named holds no other.
void expectSame(const std::set<std::string>& named, const std::string& where) {
  const std::set<std::string> world = installed();
  for (const std::string& n : world) {
    EXPECT_TRUE(named.count(n)) << where << " does not name the world function " << n;
  }
  for (const std::string& n : named) {
    EXPECT_TRUE(world.count(n)) << where << " names " << n << ", which the world does not have";
  }
}

TEST(ScenarioCoverage, TheListHasTheWorld) {
  // Guards the comparison: an empty list would leave nothing to miss.
  const std::set<std::string> world = installed();
  EXPECT_TRUE(world.count("set"));
  EXPECT_TRUE(world.count("player.hit"));
  EXPECT_TRUE(world.count("monster:kill"));
}

TEST(ScenarioCoverage, PluginsMdDocumentsEveryWorldFunction) {
  expectSame(docs::DocumentedWorld(docs::ReadRepoFile("PLUGINS.md")),
             "PLUGINS.md's \"Scripting the world\"");
}

TEST(ScenarioCoverage, AnnotationsDeclareEveryWorldFunction) {
  expectSame(docs::AnnotatedWorld(docs::ReadRepoFile(annotations)), annotations);
}

TEST(ScenarioCoverage, AnnotationsCompileAsLua) {
  const std::string text = docs::ReadRepoFile(annotations);
  ASSERT_FALSE(text.empty());
  lua_State* L = luaL_newstate();
  const int status = luaL_loadbuffer(L, text.data(), text.size(), "@types-scenario/scenario.lua");
  EXPECT_EQ(status, 0) << lua_tostring(L, -1);
  lua_close(L);
}

// The list is the world a scenario gets: its on_tick walks the world table for functions, looks
// up each listed method on a handle, and ends the run with what it found as its error.
TEST(ScenarioCoverage, TheListIsTheInstalledWorld) {
  std::string methods;
  std::set<std::string> functions;
  for (const std::string& n : installed()) {
    if (n.rfind("monster:", 0) == 0) methods += "\"" + n.substr(8) + "\", ";
    else functions.insert(n);
  }
  const std::string scenario =
      "local function walk(t, prefix, out)\n"
      "  for k, v in pairs(t) do\n"
      "    if type(v) == 'table' then walk(v, prefix .. k .. '.', out)\n"
      "    elseif type(v) == 'function' then out[#out + 1] = prefix .. k end\n"
      "  end\n"
      "end\n"
      "function on_tick(t, world)\n"
      "  local out = {}\n"
      "  walk(world, '', out)\n"
      "  local h = world.monsters.add{}\n"
      "  for _, m in ipairs({" + methods + "}) do\n"
      "    if type(h[m]) ~= 'function' then out[#out + 1] = 'no method ' .. m end\n"
      "  end\n"
      "  table.sort(out)\n"
      "  error('<<' .. table.concat(out, ' ') .. '>>', 0)\n"
      "end\n";

  char tmpl[] = "/tmp/larkbench-world-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  fs::create_directories(dir / "scenarios");
  std::ofstream(dir / "p.lua") << "plugin = { name = \"P\" }\n";
  std::ofstream(dir / "scenarios" / "walk.lua") << scenario;
  const std::string cmd = "cd '" + dir.string() + "' && '" + LARKBENCH_BIN +
                          "' --virtual-time --quiet --ticks 1 --scenario scenarios/walk.lua p.lua"
                          " >out 2>err </dev/null";
  const int raw = std::system(cmd.c_str());
  std::ifstream f(dir / "err");
  std::ostringstream err;
  err << f.rdbuf();
  fs::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);

  const std::string e = err.str();
  const auto b = e.find("<<"), end = e.find(">>");
  ASSERT_TRUE(b != std::string::npos && end != std::string::npos && b < end) << e;
  std::set<std::string> found;
  std::istringstream words(e.substr(b + 2, end - b - 2));
  for (std::string w; words >> w;) found.insert(w);
  EXPECT_EQ(found, functions) << "the world table the scenario got (\"no method X\": a listed "
                                 "handle method it does not have)";
}

}  // namespace
