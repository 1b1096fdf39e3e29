// larkbench: runs one plugin of the skylark overlay against a scripted game and prints what it
// does.
#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "runner/output.h"
#include "runner/run.h"
#include "sandbox/sandbox.h"
#include "testing/test_main.h"

namespace {

larkbench::Output* output = nullptr;

// A fault nothing else caught: keep what was printed, name the fault, and end with status 4.
[[noreturn]] void internalFault(const std::string& what) {
  if (output) output->Flush();
  std::string line = "larkbench: internal fault: " + what + "\n";
  (void)::write(2, line.data(), line.size());
  ::_exit(larkbench::exitInternalFault);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  larkbench::Output out;
  output = &out;
  skylark::sandbox::setPanicHandler([](const std::string& what) { internalFault(what); });
  int status;
  try {
    // "larkbench test ..." is the test mode; any other command line runs a plugin.
    if (!args.empty() && args[0] == "test") {
      status = larkbench::testing::RunTests({args.begin() + 1, args.end()}, out);
    } else {
      status = larkbench::Run(args, out);
    }
  } catch (const std::exception& e) {
    internalFault(e.what());
  }
  out.Flush();
  if (!out.WriteError().empty()) {
    out.Err("larkbench: cannot write standard output: " + out.WriteError() + "\n");
    return larkbench::exitOutputLost;
  }
  return status;
}
