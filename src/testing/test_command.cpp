// The test command with the real test-file runner. It stands apart so that code which runs the
// command with a stand-in (its tests) does not link the Lua side at all.
#include "testing/test_file.h"
#include "testing/test_main.h"

namespace larkbench::testing {

int RunTests(const std::vector<std::string>& args, Output& out) {
  return RunTests(args, out, RunTestFile);
}

}  // namespace larkbench::testing
