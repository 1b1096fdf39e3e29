// --expect FILE and --expect-update: a run's standard output checked against a saved copy, or
// saved. The comparison is exact, byte for byte; a difference is shown as a unified diff with
// three lines of context, as diff -u shows it.
#pragma once

#include "runner/namespaces.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace larkbench {

// The most an expected file may hold, and the most of a run's output --expect keeps.
inline constexpr std::size_t maxExpectBytes = 64u << 20;

// More edits than this between two outputs are not searched for a shortest diff: the region
// between their common start and end is shown removed and added as a whole.
inline constexpr std::size_t maxDiffEdits = 2000;

// The most lines either text of a diff may hold. A text of 64 MiB can hold 64 Mi lines, and a
// diff costs some tens of bytes a line.
inline constexpr std::size_t maxDiffLines = 1u << 20;

// The unified diff that turns want into got, headed "--- wantLabel" and "+++ gotLabel", in diff;
// empty when they are equal. A last line without a line end is followed by "\ No newline at end
// of file". Texts that differ and of which either holds more than maxDiffLines lines are not
// diffed: "WANTLABEL has N lines and GOTLABEL has M; a diff takes texts of at most 1048576
// lines", and diff stays empty. Its memory is in proportion to the two texts' lines.
base::MaybeError UnifiedDiff(std::string_view want, std::string_view got,
                             const std::string& wantLabel, const std::string& gotLabel,
                             std::string& diff);

// Reads an expected file whole (a regular file of at most maxExpectBytes).
base::MaybeError ReadExpected(const std::string& path, std::string& out);

// Replaces the file at path with text (a regular file, or none yet).
base::MaybeError WriteExpected(const std::string& path, std::string_view text);

}  // namespace larkbench
