// One larkbench run: parse the command line, build the scripted game and the host, load the
// target's folder, select and grant, tick, summarise, close. Returns the exit status.
#pragma once

#include "runner/namespaces.h"

#include <string>
#include <vector>

#include "runner/output.h"

namespace larkbench {

// args are the command-line arguments after the program name.
int Run(const std::vector<std::string>& args, Output& out);

}  // namespace larkbench
