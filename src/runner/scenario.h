// A scenario: a Lua file that scripts the world over a run. It runs in a sandboxed state of its
// own, under a plugin's refusals and limits (each call 50 ms), which no plugin can see. It may
// define on_tick(t, world), called at the start of every tick, and on_input(attempt, world),
// called after the tick for each input attempt the plugins made in it.
//
// The world table's functions read their arguments (raw reads only: no metamethod of a table
// handed in ever runs) into scenarioValues and hand each call to a scenarioWorld, which checks
// it, prints its line (lineOf) before anything it causes, and carries it out, or refuses it: a
// refused call raises an error in the scenario, and any error of the scenario ends the run.
#pragma once

#include "runner/namespaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "plugin/options.h"

struct lua_State;

namespace larkbench {

struct namedValue;

// One argument of a world call.
struct scenarioValue {
  enum class Kind { nil, boolean, number, text, table };
  Kind kind = Kind::nil;
  bool b = false;
  double n = 0;
  std::string text;
  // A table: its list (keys 1 to n) in order, and its named fields sorted by name.
  std::vector<scenarioValue> items;
  std::vector<namedValue> fields;

  // The named field, or nullptr.
  const scenarioValue* field(std::string_view name) const;
};

// A table's named field (a pair would need the value's type complete where it is declared).
struct namedValue {
  std::string name;
  scenarioValue value;
};

// One call of the world: its name as the line prints it ("set", "player.hit", "monster:kill"
// for a handle's), its arguments (a handle's call has the row's ID first), and when it came.
struct worldCall {
  std::string name;
  std::vector<scenarioValue> args;
  std::int64_t tick = 0;
  bool afterPass = false;  // made in on_input: it takes effect from the next tick
  std::string where;       // "FILE:LINE: ", the line that made it, for an error found later
};

// What a scenario acts on.
class scenarioWorld {
 public:
  virtual ~scenarioWorld() = default;
  // Checks the call, prints its line and carries it out; or returns why not, having done
  // nothing. monsters.add and monsters.fixture set id to the row's ID.
  virtual base::MaybeError Call(const worldCall& call, std::int64_t& id) = 0;
};

// The line a call the world took prints, after "scenario: ": its name, then each argument in
// its %v form separated by single blanks: a table as its items in order and then its name=value
// pairs sorted by name (a table inside one in braces), a text that holds a control character
// quoted. monsters.add puts the new row's ID first, and a handle's call reads "monster ID:verb".
std::string lineOf(const worldCall& call, std::int64_t id);

// A world table in one state, bound to the world it acts on, and the record its functions
// share of when their calls are made.
struct worldBinding {
  scenarioWorld* world = nullptr;  // none yet: a call is refused
  std::int64_t tick = 0;
  bool afterPass = false;
  int calls = 0;        // world calls since the count was last reset, one call of a script
  int worldRef = -2;    // the registry's world table (LUA_NOREF until installed)
  int handleMeta = -2;  // the registry's metatable of monster handles
};

// Builds a world table bound to b in L and keeps it, and the handles' metatable, in L's
// registry. b must outlive every use of the table. Raises on a memory error: call it inside
// protection (sandbox::hostCall).
void InstallWorld(lua_State* L, worldBinding& b);

// Reads the value at idx (an absolute index) as a world call reads its arguments: raw reads
// only, sizes bounded; raises a Lua error that begins with who.
void ReadWorldValue(lua_State* L, int idx, const std::string& who, scenarioValue& out);

// Pushes the attempt as a table, as on_input sees it: call, plugin, ok, outcome, code, reason,
// and key, button, x, y, ms, hold, suppress, steer as its call has them.
void PushAttempt(lua_State* L, const plugin::InputAttempt& a);

// Every function the world table offers, as its lines name them ("set", "player.hit",
// "monsters.add", ...), then the handles' methods ("monster:kill", ...): the installed API.
std::vector<std::string> WorldFunctionNames();

// What scripts the world tick by tick: a scenario file, or a test's own function.
class worldScript {
 public:
  virtual ~worldScript() = default;
  // At the start of tick t, before the historian is fed and the pass.
  virtual base::MaybeError OnTick(std::int64_t t) = 0;
  // After tick t is reported, for each of its input attempts.
  virtual base::MaybeError OnInput(std::int64_t t, const plugin::InputAttempt& a) = 0;
};

class Scenario : public worldScript {
 public:
  // Reads and runs the file (its top level, under the same 50 ms as a call). clock measures the
  // budgets. On failure the error names the file (and the line, where there is one). The top
  // level cannot reach the world: it is handed to the hooks only.
  static std::pair<std::unique_ptr<Scenario>, base::MaybeError> Load(const std::string& path,
                                                                     base::Clock& clock);
  // The world the hooks act on, given before the first of them.
  void Bind(scenarioWorld& w) { binding.world = &w; }
  ~Scenario() override;
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  // Calls on_tick(t, world), when the scenario defines it.
  base::MaybeError OnTick(std::int64_t t) override;
  // Calls on_input(attempt, world) for one attempt of tick t, when the scenario defines it.
  base::MaybeError OnInput(std::int64_t t, const plugin::InputAttempt& a) override;

  // The state's own functions reach the scenario through these.
  struct hookCall;
  worldBinding binding;
  int trampoline = -2;  // the registry's hook trampoline

 private:
  Scenario() = default;
  base::MaybeError call(const char* hook, std::int64_t t, const plugin::InputAttempt* a);
  std::string path;
  lua_State* L = nullptr;
};

}  // namespace larkbench
