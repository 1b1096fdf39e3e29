// larkbench --profile, --profile-interval and --profile-png: where the target's time goes.
//
// The target's calls (its top level, on_load, every on_tick, on_unload) are sampled with the
// interpreter's profiler (sandbox/profile.h); companions never are. After the run, once the
// host has closed, the samples are written as folded stacks ("FRAME;...;FRAME COUNT", one line
// per distinct stack, in byte order) to --profile's file and drawn as a flame graph into
// --profile-png's, and a summary goes to the error stream: the hottest functions by self and
// by total time, as shares of all samples, and the target's on_tick time per tick. Nothing of
// this reaches standard output, so a profiled run prints what an unprofiled one prints.
#pragma once

#include "runner/namespaces.h"

#include <optional>
#include <string>

#include "plugin/options.h"
#include "render/entry.h"
#include "runner/flags.h"
#include "runner/output.h"
#include "sandbox/profile.h"

namespace larkbench {

// The most functions each of the summary's two lists names.
inline constexpr std::size_t profileListed = 8;

// The complaint (with its line end) when the profile's flags do not fit together.
std::optional<std::string> profileFlagsError(const Flags& f);

// The folded stacks of a profile, one line each, in byte order.
std::string FoldedText(const sandbox::profileData& p);

// The summary of a profile of targetFile, each line ending in a line break. written names the
// files the profile went to ("p.folded", "p.folded and p.png").
std::string ProfileSummary(const sandbox::profileData& p, const std::string& targetFile,
                           const std::string& written);

// One run's profile: nothing at all unless --profile or --profile-png asks for it.
class profiling {
 public:
  profiling(const Flags& f, std::string targetFile);
  // Loads the renderer for --profile-png: the complaint (with its line end) when it cannot be.
  std::optional<std::string> prepare();
  // Has the host sample the target's calls.
  void attach(plugin::Options& o);
  // After the host has closed: writes the files and the summary. Returns status, the run's, or
  // exitOutputLost when a file could not be written.
  int finish(int status, Output& out);

 private:
  const Flags& f;
  std::string targetFile;
  std::optional<sandbox::sampler> samples;
  const render::Entry* renderer = nullptr;
};

}  // namespace larkbench
