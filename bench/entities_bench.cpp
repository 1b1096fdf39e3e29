// What entities.all() costs a plugin over the scripted game's thirteen entity rows, beside a
// pure-Lua function that builds the same thirteen tables of 47 keys, with the same values, in the
// same plugin state. The host's table building must cost no more than the plugin could do
// itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "plugin/host.h"
#include "runner/fake_state.h"
#include "runner/flags.h"

namespace {

using skylark::plugin::Host;
using skylark::plugin::Options;
using skylark::plugin::PluginPtr;

// Builds per hook call; enough that the call's own cost is lost in the noise.
constexpr int buildsPerCall = 20;

constexpr const char* entityKeys[] = {
    "addr",          "path",          "x",
    "y",             "rarity",        "alive",
    "is_monster",    "id",            "class",
    "z",             "dist",          "hostile",
    "is_named",      "name",          "asleep",
    "targetable",    "targetable_ok", "hp",
    "hp_max",        "es",            "es_max",
    "life_ok",       "using_ability", "is_moving",
    "bearing",       "bearing_ok",    "dest_x",
    "dest_y",        "dest_ok",       "move_speed",
    "move_ok",       "anim_id",       "anim_len",
    "anim_elapsed",  "actor_ok",      "cast_at_me",
    "cast_dest_x",   "cast_dest_y",   "cast_dest_ok",
    "cast_radius",   "cast_radius_ok", "cast_skill",
    "cast_skill_live", "detailed",    "poi_kind",
    "remembered",    "approximate",
};

// The plugin: prepare() copies the API's rows into plain arrays once; lua_all() builds the same
// tables from them with one table constructor per row, the fastest form Lua has; check() says
// whether the two agree key for key.
std::string pluginSource() {
  std::string keys, ctor;
  int i = 0;
  for (const char* k : entityKeys) {
    ++i;
    keys += std::string(i > 1 ? ", " : "") + "\"" + k + "\"";
    ctor += std::string(i > 1 ? ", " : "") + k + " = v[" + std::to_string(i) + "]";
  }
  return "local KEYS = {" + keys + "}\nlocal N = " + std::to_string(buildsPerCall) + R"(
local vals
function prepare()
  vals = {}
  for i, e in ipairs(entities.all()) do
    local v = {}
    for k, key in ipairs(KEYS) do v[k] = e[key] end
    vals[i] = v
  end
end
local function lua_all()
  local out = {}
  for i = 1, #vals do
    local v = vals[i]
    out[i] = {)" + ctor + R"(}
  end
  return out
end
function check()
  local a, b = entities.all(), lua_all()
  if #a ~= 13 or #b ~= 13 then error("want 13 rows, have " .. #a .. " and " .. #b) end
  for i = 1, #a do
    local n = 0
    for k, v in pairs(a[i]) do
      n = n + 1
      if b[i][k] ~= v then error("row " .. i .. " key " .. k .. " differs") end
    end
    if n ~= #KEYS then error("row " .. i .. " has " .. n .. " keys") end
  end
end
function api_all() for i = 1, N do entities.all() end end
function lua_all_n() for i = 1, N do lua_all() end end
)";
}

// A host over the scripted game with its entity fixture, one pass run so that the snapshot holds
// the thirteen rows.
struct entityHost {
  entityHost() {
    char tmpl[] = "/tmp/larkbench-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    std::ofstream(dir + "/p.lua") << pluginSource();
    flags.entities = true;
    game = std::make_unique<larkbench::fakeState>(flags);
    game->tick = 1;
    Options o;
    o.Dir = dir;
    o.State = game.get();
    host = Host::New(o);
    host->Load();
    for (auto& p : host->Plugins()) host->SetEnabled(*p, true);
    host->Step();
    plugin = host->Plugins().front();
  }
  ~entityHost() {
    host->Close();
    std::filesystem::remove_all(dir);
  }
  // Runs a global function of the plugin; the error's text, or empty.
  std::string call(const char* fn) {
    auto err = plugin->callHook(fn, std::chrono::seconds(10), {});
    return err ? err->Message() : "";
  }
  std::string dir;
  larkbench::Flags flags;
  std::unique_ptr<larkbench::fakeState> game;
  std::unique_ptr<Host> host;
  PluginPtr plugin;
};

void run(benchmark::State& state, const char* fn) {
  entityHost h;
  for (const char* setup : {"prepare", "check"}) {
    if (std::string err = h.call(setup); !err.empty()) {
      state.SkipWithError(err.c_str());
      return;
    }
  }
  for (auto _ : state) {
    if (std::string err = h.call(fn); !err.empty()) {
      state.SkipWithError(err.c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * buildsPerCall);
  state.SetLabel("items = builds of the 13 rows");
}

void BM_EntitiesAllAPI(benchmark::State& state) { run(state, "api_all"); }
BENCHMARK(BM_EntitiesAllAPI);

void BM_EntitiesAllLua(benchmark::State& state) { run(state, "lua_all_n"); }
BENCHMARK(BM_EntitiesAllLua);

}  // namespace
