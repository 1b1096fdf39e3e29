// larkbench: runs one plugin of the skylark overlay against a scripted game and prints what it
// does.
#include <string>
#include <vector>

#include "runner/output.h"
#include "runner/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  larkbench::Output out;
  int status = larkbench::Run(args, out);
  out.Flush();
  return status;
}
