// Reading the plugin author's kit as data: the fenced code blocks of PLUGINS.md (the runnable
// examples, the scenario files and command lines that go with them, and the output each
// expects), the names PLUGINS.md documents in its API reference, in its tables of Lua's own
// globals and of refused globals and in its sections on scenarios and on tests, and the names
// types/skylark.lua, types-scenario/scenario.lua and types-test/larkbench_test.lua declare.
//
// The conventions these readers rely on, which PLUGINS.md and types/skylark.lua follow:
//   - A runnable example is a fenced block whose info string is "lua runnable", followed by
//     words: file=NAME.lua names the plugin file (default example.lua), status=N the expected
//     exit status (default 0), and every other word is an argument given to larkbench before the
//     file. The word mode=test makes it an example of the test mode: the block is the plugin,
//     written to its file, and the run is "larkbench test ARGS" (the arguments name the test
//     file), with no file after them. The first fenced blocks after it, before any other block
//     or heading, may be, in this order: "lua scenario file=PATH" and "lua test file=PATH" blocks
//     (files written into the run's folder before the run, PATH relative to it: a scenario the
//     arguments name, or a test file), an "sh" block of one line "larkbench ARGS FILE" (the
//     command line shown to the reader, which must be the block's own arguments and file;
//     "larkbench test ARGS" in the test mode), an "expected" block (the standard output,
//     compared exactly) and a "stderr" block (the error stream, compared exactly). Prose may
//     stand between them.
//   - The API reference is the part of PLUGINS.md from the heading "## The API, table by table"
//     to the next "## " heading. In it a function is documented by a table row that opens with
//     its name and arguments in backticks ("| `draw.text(x, y, ...)`"), and a global table by a
//     heading that opens with its name in backticks ("### `draw`").
//   - After the marker line "<!-- lua-globals -->" comes the table of Lua's own globals: the
//     backticked names in the first cell of each row. After "<!-- refusals -->" comes the table
//     of refused globals: one name in the first cell, its refusal text in the second.
//   - types/skylark.lua declares a global table by a line "NAME = {}" and a function by a line
//     "function NAME(...) end".
//   - The scenario reference is the part of PLUGINS.md from the heading "## Scripting the world"
//     to the next "## " heading. In it a world function is documented by a table row that opens
//     with its call in backticks, "| `world.player.hit(pct)`" or "| `world.set{...}`", and a
//     handle's method by one that opens "| `monster:kill()`".
//   - The test reference is the part of PLUGINS.md from the heading "## Testing a plugin" to the
//     next "## " heading. In it a global of test files is documented by a table row that opens
//     with its call in backticks ("| `describe(name, fn)`"), larkbench.run by one that opens
//     "| `larkbench.run{", a run's method by one that opens "| `run:tick(n)`" ("| `run.world`"
//     for the world), and the assertions by rows that open "| `assert.": every backticked
//     spelling in their first two cells (the forms and their negations) is one the assert table
//     takes.
//   - types-test/larkbench_test.lua declares a global by a line "function NAME(...) end" or
//     "NAME = ...", larkbench.run by "function larkbench.run(...) end", a run's method by
//     "function Run:NAME(...) end" and its world by a "---@field" of the class larkbench.Run, an
//     assert spelling by "function Assert.NAME(...) end" or 'Assert["NAME"] = function(...) end',
//     a chain of words (is, are_not, ...) by a "---@field NAME larkbench.Assert" of the class
//     larkbench.Assert, and larkbench.run's options by the "---@field" lines of the class
//     larkbench.RunOptions.
//   - types-scenario/scenario.lua declares a world function by a line
//     "function world.NAME(...) end" (NAME may hold dots: "world.player.hit") and a handle's
//     method by a line "function monster:NAME(...) end".
#pragma once

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace docs {

// The whole text of a file of the repository (path relative to its root); empty when missing.
std::string ReadRepoFile(const std::string& relative);

// One fenced code block.
struct Block {
  int line = 0;          // 1-based line of the opening fence
  std::string info;      // the info string after the fence, trimmed
  std::string text;      // the lines between the fences, each ending in a line break
};

// Every fenced block of a markdown text, in order. A heading between two blocks is recorded as a
// block with the info string "#" and the heading as its text, so that readers can tell what
// stands between two blocks.
std::vector<Block> Blocks(const std::string& markdown);

// A runnable example with what it expects.
struct Runnable {
  int line = 0;
  std::string file = "example.lua";
  bool testMode = false;  // mode=test: "larkbench test ARGS"
  std::vector<std::string> args;
  // The "lua scenario" and "lua test" blocks that follow it: each file's path and text.
  std::vector<std::pair<std::string, std::string>> files;
  // The words of the "sh" block that shows its command line, when there is one.
  bool hasCommand = false;
  std::vector<std::string> command;
  int status = 0;
  std::string code;
  bool hasStdout = false, hasStderr = false;
  std::string stdout_, stderr_;
};
std::vector<Runnable> RunnableExamples(const std::string& markdown);

// Output with what depends on the machine's speed taken out: the tick lines' timings become "_"
// ("tick 3 (_ms, ..."), and the host's slow-pass lines ("· plugins: a pass took 63ms against a
// 50ms tick — ...") are dropped, since a busy machine can make any pass slow.
std::string NormaliseTimings(const std::string& output);

// How a runnable example names itself in a test's report.
void PrintTo(const Runnable& r, std::ostream* os);

// What PLUGINS.md's API reference documents.
struct Documented {
  std::set<std::string> functions;  // "draw.text", "log"
  std::set<std::string> tables;     // "draw"
};
Documented DocumentedApi(const std::string& markdown);

// The rows of the table that follows the line marker (such as "<!-- lua-globals -->"), each as
// its cells, trimmed; the heading row and the separator row are left out. Empty when the marker
// is missing.
std::vector<std::vector<std::string>> MarkedTable(const std::string& markdown,
                                                  const std::string& marker);

// The texts between pairs of backticks in a cell, in order.
std::vector<std::string> Backticked(const std::string& cell);

// What types/skylark.lua declares, in the same shape.
Documented AnnotatedApi(const std::string& annotations);

// The world functions PLUGINS.md's scenario reference documents, named as
// larkbench::WorldFunctionNames() names them: "set", "player.hit", "monster:kill".
std::set<std::string> DocumentedWorld(const std::string& markdown);

// The same names as types-scenario/scenario.lua declares them.
std::set<std::string> AnnotatedWorld(const std::string& annotations);

// The names of test files' globals, as PLUGINS.md's test reference documents them or
// types-test/larkbench_test.lua declares them.
struct TestingNames {
  std::set<std::string> globals;     // "describe", "larkbench", "assert"
  std::set<std::string> larkbench;   // larkbench's fields: "run"
  std::set<std::string> runMethods;  // "tick", "ops", ..., and "world"
  // Assert spellings as paths after "assert.": "equal", "is_not.equal", "is.nil" (a ["nil"]
  // written as .nil).
  std::set<std::string> spellings;
  std::set<std::string> chains;   // annotations only: "is", "are_not", ...
  std::set<std::string> options;  // annotations only: larkbench.run's keys
};
TestingNames DocumentedTesting(const std::string& markdown);
TestingNames AnnotatedTesting(const std::string& annotations);

}  // namespace docs
