// PLUGINS.md and types/skylark.lua against the API the host really installs.
//
// The host loads a folder holding one empty plugin, exactly as larkbench does, and the test walks
// the globals of that plugin's state. A bare sandboxed state (the interpreter with Lua's own
// libraries and the sandbox's refusals, before the host installs anything) tells them apart:
// every global the install added, or replaced (print), is the API. Each API table's functions
// are its raw fields; the settings table has none of its own (every read goes through its
// metatable), so its functions are found by reading them, as a plugin does.
//
// The checks: every API table and function is documented in PLUGINS.md's API reference and
// declared in types/skylark.lua; every table and function either of them names exists in the
// state; Lua's own globals are listed in PLUGINS.md's table of them; every refused global is
// listed with its refusal text exactly; and the annotation file compiles as Lua.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "docs_text.h"
#include "plugin/host.h"
#include "sandbox/sandbox.h"

namespace {

namespace fs = std::filesystem;
using skylark::plugin::Host;
using skylark::plugin::Options;
using skylark::plugin::PluginPtr;

// What a state's globals are: name -> (Lua type, the C function when it is one).
struct global {
  int type = LUA_TNIL;
  lua_CFunction cfn = nullptr;
};
std::map<std::string, global> globalsOf(lua_State* L) {
  std::map<std::string, global> out;
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      global g{lua_type(L, -1), lua_iscfunction(L, -1) ? lua_tocfunction(L, -1) : nullptr};
      out[lua_tostring(L, -2)] = g;
    }
    lua_pop(L, 1);
  }
  return out;
}

// The raw fields of the global table `name`, each "name.field" with its Lua type.
std::map<std::string, int> rawFields(lua_State* L, const std::string& name) {
  std::map<std::string, int> out;
  lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING) out[name + "." + lua_tostring(L, -2)] = lua_type(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return out;
}

class ApiCoverage : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/larkbench-coverage-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    std::ofstream(fs::path(dir) / "empty.lua") << "-- nothing: the state is as the host installed it\n";
    Options o;
    o.Dir = dir;
    host = Host::New(std::move(o));
    host->Load();
    ASSERT_EQ(host->Plugins().size(), 1u);
    plugin = host->Plugins()[0];
    ASSERT_NE(plugin->L, nullptr) << plugin->Err();
    L = plugin->L;

    bare = skylark::sandbox::newLState(skylark::base::RealClock());
    ASSERT_NE(bare, nullptr);
    const auto installed = globalsOf(L);
    const auto own = globalsOf(bare);
    for (const auto& [name, g] : installed) {
      auto it = own.find(name);
      const bool added = it == own.end();
      const bool replaced = !added && (it->second.type != g.type || it->second.cfn != g.cfn);
      if (!added && !replaced) {
        luaOwn.insert(name);
        continue;
      }
      if (g.type == LUA_TFUNCTION) {
        apiFunctions.insert(name);
      } else if (g.type == LUA_TTABLE) {
        apiTables.insert(name);
        for (const auto& [field, type] : rawFields(L, name)) {
          EXPECT_EQ(type, LUA_TFUNCTION) << field << " is not a function";
          apiFunctions.insert(field);
        }
      } else {
        ADD_FAILURE() << "the install set the global " << name << " to a " << lua_typename(L, g.type);
      }
    }
  }
  void TearDown() override {
    if (bare) skylark::sandbox::closeLState(bare);
    host.reset();
    fs::remove_all(dir);
  }

  // The Lua type of name ("t" or "t.f") read as a plugin reads it, metatables included.
  int typeOf(const std::string& name) {
    int type = LUA_TNIL;
    auto err = skylark::sandbox::hostCall(L, [&](lua_State* S) {
      const auto dot = name.find('.');
      lua_getfield(S, LUA_GLOBALSINDEX, name.substr(0, dot).c_str());
      if (dot != std::string::npos) {
        if (!lua_istable(S, -1)) return;
        lua_getfield(S, -1, name.substr(dot + 1).c_str());
      }
      type = lua_type(S, -1);
    });
    return err ? LUA_TNONE : type;
  }

  // Every API table and function is in d, and every table and function d names is one the host
  // installs (read as a plugin reads it).
  void expectCovers(const docs::Documented& d, const std::string& where) {
    for (const std::string& t : apiTables) {
      EXPECT_TRUE(d.tables.count(t)) << where << " does not document the table " << t;
    }
    for (const std::string& f : apiFunctions) {
      EXPECT_TRUE(d.functions.count(f)) << where << " does not document " << f << "()";
    }
    for (const std::string& t : d.tables) {
      EXPECT_TRUE(apiTables.count(t) && typeOf(t) == LUA_TTABLE)
          << where << " names the table " << t << ", which the host does not install";
    }
    for (const std::string& f : d.functions) {
      const auto dot = f.find('.');
      const bool ofApi = dot == std::string::npos ? apiFunctions.count(f) > 0
                                                  : apiTables.count(f.substr(0, dot)) > 0;
      EXPECT_TRUE(ofApi && typeOf(f) == LUA_TFUNCTION)
          << where << " names " << f << "(), which the host does not install";
    }
  }

  std::string dir;
  std::unique_ptr<Host> host;
  PluginPtr plugin;
  lua_State* L = nullptr;
  lua_State* bare = nullptr;
  std::set<std::string> apiTables, apiFunctions, luaOwn;
};

TEST_F(ApiCoverage, TheWalkFindsTheApi) {
  // Guards the walk itself: were the bare state to grow the API, nothing would be compared.
  EXPECT_TRUE(apiTables.count("draw"));
  EXPECT_TRUE(apiFunctions.count("print"));
  EXPECT_TRUE(apiFunctions.count("keys.tap"));
  EXPECT_TRUE(luaOwn.count("pcall"));
}

TEST_F(ApiCoverage, PluginsMdDocumentsEveryTableAndFunction) {
  docs::Documented d = docs::DocumentedApi(docs::ReadRepoFile("PLUGINS.md"));
  // settings has no fields of its own: its functions are found by reading them.
  for (const char* f : {"settings.get", "settings.set"}) {
    EXPECT_EQ(typeOf(f), LUA_TFUNCTION);
    apiFunctions.insert(f);
  }
  expectCovers(d, "PLUGINS.md");
}

TEST_F(ApiCoverage, AnnotationsDeclareEveryTableAndFunction) {
  for (const char* f : {"settings.get", "settings.set"}) apiFunctions.insert(f);
  expectCovers(docs::AnnotatedApi(docs::ReadRepoFile("types/skylark.lua")), "types/skylark.lua");
}

// A row of the table names globals; a row that opens with a library (string, table, math) names
// that library and then its functions.
TEST_F(ApiCoverage, PluginsMdListsLuasOwnGlobals) {
  const auto own = globalsOf(bare);
  std::set<std::string> listed, listedFields;
  for (const auto& row : docs::MarkedTable(docs::ReadRepoFile("PLUGINS.md"), "<!-- lua-globals -->")) {
    ASSERT_FALSE(row.empty());
    const std::vector<std::string> names = docs::Backticked(row[0]);
    ASSERT_FALSE(names.empty()) << row[0];
    auto lib = own.find(names[0]);
    const bool isLib = lib != own.end() && lib->second.type == LUA_TTABLE && names.size() > 1;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (isLib && i > 0) listedFields.insert(names[0] + "." + names[i]);
      else listed.insert(names[i]);
    }
  }
  std::set<std::string> refused;
  for (const auto& [name, msg] : skylark::sandbox::strippedBase()) refused.insert(name);
  for (const auto& [name, msg] : skylark::sandbox::absentLibs()) refused.insert(name);
  std::set<std::string> fields;
  for (const std::string& name : luaOwn) {
    if (refused.count(name)) continue;
    EXPECT_TRUE(listed.count(name)) << "PLUGINS.md does not list Lua's own global " << name;
    if (name != "_G" && own.at(name).type == LUA_TTABLE) {
      for (const auto& [field, type] : rawFields(bare, name)) fields.insert(field);
    }
  }
  for (const std::string& f : fields) {
    EXPECT_TRUE(listedFields.count(f)) << "PLUGINS.md does not list Lua's own " << f;
  }
  for (const std::string& name : listed) {
    EXPECT_TRUE(luaOwn.count(name) || apiFunctions.count(name))
        << "PLUGINS.md lists the global " << name << ", which a plugin does not have";
  }
  for (const std::string& f : listedFields) {
    EXPECT_TRUE(fields.count(f)) << "PLUGINS.md lists " << f << ", which a plugin does not have";
  }
}

TEST_F(ApiCoverage, PluginsMdQuotesEveryRefusal) {
  std::map<std::string, std::string> quoted;
  for (const auto& row : docs::MarkedTable(docs::ReadRepoFile("PLUGINS.md"), "<!-- refusals -->")) {
    ASSERT_GE(row.size(), 2u);
    for (const std::string& name : docs::Backticked(row[0])) quoted[name] = row[1];
  }
  auto expectQuoted = [&](const std::map<std::string, std::string>& table) {
    for (const auto& [name, msg] : table) {
      ASSERT_TRUE(quoted.count(name)) << "PLUGINS.md does not list the refused global " << name;
      EXPECT_EQ(quoted[name], "\"" + msg + "\"") << name;
    }
  };
  expectQuoted(skylark::sandbox::strippedBase());
  expectQuoted(skylark::sandbox::absentLibs());
  EXPECT_EQ(quoted.size(),
            skylark::sandbox::strippedBase().size() + skylark::sandbox::absentLibs().size());
}

TEST(Annotations, CompileAsLua) {
  const std::string text = docs::ReadRepoFile("types/skylark.lua");
  ASSERT_FALSE(text.empty());
  lua_State* L = luaL_newstate();
  const int status = luaL_loadbuffer(L, text.data(), text.size(), "@types/skylark.lua");
  EXPECT_EQ(status, 0) << lua_tostring(L, -1);
  lua_close(L);
}

}  // namespace
