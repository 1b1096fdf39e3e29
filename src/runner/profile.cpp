/*
 * Turns a sampled profile of the target's hooks into files and text. It checks the profile flags,
 * writes folded stacks, tallies self and total samples per function, and formats two ranked lists
 * plus an on_tick timing line. profiling ties this to a run: its constructor makes a sampler only
 * when --profile or --profile-png names a file, prepare loads the renderer before the run, attach
 * gives the sampler to the host's options, and finish, once the host has closed, writes the files
 * and sends the summary to the error stream. attach and finish do nothing when there is no
 * sampler.
 */
#include "runner/profile.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "base/duration.h"
#include "base/format.h"
#include "render/flame.h"
#include "runner/png.h"
#include "runner/run.h"

namespace larkbench {

using base::Sprintf;

namespace {

// Upper bound of --profile-interval in milliseconds; the lower bound is 1.
constexpr int maxIntervalMs = 1000;

// The frames of a folded stack, outermost first.
std::vector<std::string_view> framesOf(std::string_view stack) {
  std::vector<std::string_view> out;
  while (true) {
    const std::size_t semi = stack.find(';');
    out.push_back(stack.substr(0, semi));
    if (semi == std::string_view::npos) break;
    stack.remove_prefix(semi + 1);
  }
  return out;
}

// Samples per function: in the stack's leaf (self), and anywhere in it, once however often it
// recurs (total).
struct tally {
  std::int64_t self = 0, total = 0;
};

// Self goes to the leaf, the last frame. Total goes to each distinct frame once per stack, with
// seen cleared per stack. Example: "on_tick;walk;walk" with 6 gives walk self 6 and total 6 (not
// 12), and on_tick total 6.
std::map<std::string_view, tally> tallies(const sandbox::profileData& p) {
  std::map<std::string_view, tally> by;
  std::set<std::string_view> seen;
  for (const auto& [stack, n] : p.stacks) {
    const std::vector<std::string_view> frames = framesOf(stack);
    by[frames.back()].self += n;
    seen.clear();
    for (std::string_view f : frames) {
      if (seen.insert(f).second) by[f].total += n;
    }
  }
  return by;
}

// A percentage right-aligned to width 7, with one decimal. When of is 0 it shows 0.0% instead of
// dividing by zero. Example: 8 of 12 gives "66.7%", padded with two spaces.
std::string share(std::int64_t n, std::int64_t of) {
  std::string s = Sprintf("%.1f%%", of > 0 ? 100.0 * double(n) / double(of) : 0.0);
  return std::string(s.size() < 7 ? 7 - s.size() : 0, ' ') + s;
}

// One of the two lists: the functions with the most samples by `first`, the other measure
// beside it.
std::string listBy(const std::map<std::string_view, tally>& by, std::int64_t all, bool bySelf) {
  // stable_sort keeps the map's byte order among equal values, so ties list alphabetically:
  // "[draw.line]" comes before "on_tick (x.lua:9)" at 8.3% self.
  std::vector<std::pair<std::string_view, tally>> rows(by.begin(), by.end());
  auto key = [bySelf](const tally& t) { return bySelf ? t.self : t.total; };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const auto& a, const auto& b) { return key(a.second) > key(b.second); });
  std::string out = bySelf ? "profile:    self   total  function\n"
                           : "profile:   total    self  function\n";
  std::size_t listed = 0;
  for (const auto& [name, t] : rows) {
    // Stops after profileListed rows, or at the first row whose measure is 0. Rows are sorted in
    // descending order, so all rows after it are 0 too. This leaves functions that are never a
    // leaf out of the self list.
    if (listed == profileListed || key(t) == 0) break;
    out += "profile: " + share(key(t), all) + " " + share(bySelf ? t.total : t.self, all) + "  " +
           std::string(name) + "\n";
    ++listed;
  }
  return out;
}

// Rounded to 10 microseconds before formatting.
std::string shown(std::chrono::nanoseconds d) {
  return base::FormatDuration(base::RoundDuration(d, std::chrono::microseconds(10)));
}

}  // namespace

std::optional<std::string> profileFlagsError(const Flags& f) {
  if (f.profileInterval < 1 || f.profileInterval > maxIntervalMs) {
    return Sprintf("--profile-interval %d is outside 1 to %d milliseconds\n", f.profileInterval,
                   maxIntervalMs);
  }
  // Compares with a default-constructed Flags, so only an interval that differs from the default,
  // given without a destination file, is refused.
  if (f.profile.empty() && f.profilePng.empty() && f.profileInterval != Flags{}.profileInterval) {
    return std::string("--profile-interval needs --profile FILE or --profile-png FILE\n");
  }
  return std::nullopt;
}

std::string FoldedText(const sandbox::profileData& p) {
  std::string out;
  for (const auto& [stack, n] : p.stacks) out += Sprintf("%s %d\n", stack, n);
  return out;
}

std::string ProfileSummary(const sandbox::profileData& p, const std::string& targetFile,
                           const std::string& written) {
  std::string out = Sprintf("\nprofile: %d samples of %s's hooks, one every %dms while they ran; %s\n",
                            p.samples, targetFile, p.intervalMs, written);
  if (p.lost > 0) {
    out += Sprintf("profile: %d more samples were lost: there was no memory to record them\n",
                   p.lost);
  }
  // With no samples there is nothing to rank, so both lists are replaced by one line. The
  // lost-samples line above still appears.
  if (p.samples == 0) {
    out += Sprintf("profile: no samples: the hooks ran for less than %dms in all\n",
                   p.intervalMs);
  } else {
    const auto by = tallies(p);
    out += "profile: hottest by self time\n" + listBy(by, p.samples, true);
    out += "profile: hottest by total time\n" + listBy(by, p.samples, false);
  }
  // Hook durations are collected only for on_tick. The median index (size-1)/2 takes the lower
  // middle for an even count. Example: 3ms, 1.5ms and 7ms sort to 1.5, 3, 7, so index 1 gives 3ms.
  std::vector<std::chrono::nanoseconds> ticks;
  for (const sandbox::profileData::call& c : p.calls) {
    if (c.hook == "on_tick") ticks.push_back(c.took);
  }
  if (!ticks.empty()) {
    std::sort(ticks.begin(), ticks.end());
    out += Sprintf("profile: on_tick per tick: median %s, worst %s over %d ticks\n",
                   shown(ticks[(ticks.size() - 1) / 2]), shown(ticks.back()), ticks.size());
  }
  return out;
}

profiling::profiling(const Flags& f, std::string targetFile)
    : f(f), targetFile(std::move(targetFile)) {
  // The sampler exists only when a profile destination is given, so attach and finish do nothing
  // otherwise.
  if (!f.profile.empty() || !f.profilePng.empty()) samples.emplace(f.profileInterval);
}

std::optional<std::string> profiling::prepare() {
  // Only --profile-png needs a renderer, so without it there is nothing to load and no complaint.
  if (f.profilePng.empty()) return std::nullopt;
  auto [entry, err] = loadRenderer();
  if (err) return Sprintf("--profile-png: %v\n", *err);
  renderer = entry;
  return std::nullopt;
}

void profiling::attach(plugin::Options& o) {
  if (!samples) return;
  o.Profile = &*samples;
  o.ProfiledFile = targetFile;
}

// Returns status unchanged unless a file cannot be written. The folded file comes first, and if it
// fails, no picture is drawn and no summary is printed.
int profiling::finish(int status, Output& out) {
  if (!samples) return status;
  std::string written;
  if (!f.profile.empty()) {
    if (base::MaybeError err = writeFile(f.profile, FoldedText(samples->data()))) {
      out.Err(Sprintf("--profile: %v\n", *err));
      return exitOutputLost;
    }
    written = "folded stacks written to " + f.profile;
  }
  if (renderer) {
    render::Flame graph = render::FlameOf(
        samples->data().stacks, Sprintf("%s: %d samples, one every %dms", targetFile,
                                        samples->data().samples, samples->data().intervalMs));
    render::Encoded pic = renderer->flame(graph);
    // A rendering error wins. The PNG file is written only if rendering succeeded, and either
    // failure reports under --profile-png.
    base::MaybeError err = pic.err;
    if (!err) err = writeFile(f.profilePng, pic.png);
    if (err) {
      out.Err(Sprintf("--profile-png: %v\n", *err));
      return exitOutputLost;
    }
    // Joined with ", " when the folded file was also written, so written names both destinations.
    written += (written.empty() ? "" : ", ") + std::string("flame graph drawn to ") + f.profilePng;
  }
  out.Err(ProfileSummary(samples->data(), targetFile, written));
  return status;
}

}  // namespace larkbench
