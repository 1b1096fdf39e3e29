#include "runner/expect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "base/file.h"
#include "base/format.h"

namespace larkbench {

namespace {

constexpr std::size_t diffContext = 3;

// How many lines text holds, counted as linesOf cuts them, without cutting them.
std::size_t lineCount(std::string_view text) {
  const std::size_t ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return ends + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The lines of text, each with its line end (the last one may lack it).
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(lineCount(text));
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::size_t len = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, len));
    text.remove_prefix(len);
  }
  return lines;
}

enum class edit : char { same, del, ins };

using lines = std::vector<std::string_view>;

// Gives the lines a[afrom, ato) and b[bfrom, bto) numbers, equal lines equal numbers, so that
// the search compares numbers, not texts. The numbers are the slots of an open-addressing table
// that holds, for each distinct line, where it was first seen: four bytes a slot, fewer than
// four slots a line, and 32 bits enough for texts of at most maxDiffLines lines each.
void numberLines(const lines& a, std::size_t afrom, std::size_t ato, const lines& b,
                 std::size_t bfrom, std::size_t bto, std::vector<std::uint32_t>& na,
                 std::vector<std::uint32_t>& nb) {
  std::size_t slotCount = 16;
  while (slotCount < 2 * ((ato - afrom) + (bto - bfrom))) slotCount *= 2;
  const std::size_t mask = slotCount - 1;
  // 0 is a free slot; else 1 + the line's place in a, or in b after all of a's.
  std::vector<std::uint32_t> slots(slotCount, 0);
  auto lineAt = [&](std::uint32_t ref) { return ref < a.size() ? a[ref] : b[ref - a.size()]; };
  auto number = [&](std::size_t ref) {
    const std::string_view line = lineAt(static_cast<std::uint32_t>(ref));
    std::size_t s = std::hash<std::string_view>{}(line) & mask;
    while (slots[s] != 0 && lineAt(slots[s] - 1) != line) s = (s + 1) & mask;
    if (slots[s] == 0) slots[s] = static_cast<std::uint32_t>(ref + 1);
    return static_cast<std::uint32_t>(s);
  };
  na.reserve(ato - afrom);
  for (std::size_t i = afrom; i < ato; ++i) na.push_back(number(i));
  nb.reserve(bto - bfrom);
  for (std::size_t i = bfrom; i < bto; ++i) nb.push_back(number(a.size() + i));
}

// Appends the shortest edit script turning a into b to script: Myers' greedy algorithm, keeping
// the furthest-reaching diagonal of every round. Past maxDiffEdits rounds it gives up on a
// shortest script and appends one that removes all of a and then adds all of b. Its memory is
// bounded by the rounds, not by the texts. Its time grows with the texts' lengths, never with
// their product: a diagonal's furthest reach only grows from round to round, so each of the at
// most 2 x maxDiffEdits + 1 diagonals is walked along at most once.
void shortestScript(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                    std::vector<edit>& script) {
  const std::int64_t n = static_cast<std::int64_t>(a.size()), m = static_cast<std::int64_t>(b.size());
  const std::int64_t rounds = std::min<std::int64_t>(n + m, maxDiffEdits);
  const std::int64_t off = rounds + 1;
  std::vector<std::int64_t> v(static_cast<std::size_t>(2 * rounds + 3), 0);
  // Round d's diagonals -d..d as the round found them, at trace[d * d + k + d]. Texts of at
  // most maxDiffLines lines keep every position within 32 bits.
  std::vector<std::int32_t> trace;
  std::int64_t found = -1;
  for (std::int64_t d = 0; d <= rounds && found < 0; ++d) {
    for (std::int64_t k = -d; k <= d; ++k) trace.push_back(static_cast<std::int32_t>(v[off + k]));
    for (std::int64_t k = -d; k <= d; k += 2) {
      std::int64_t x = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1]))
                           ? v[off + k + 1]
                           : v[off + k - 1] + 1;
      std::int64_t y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[off + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) {
    script.insert(script.end(), a.size(), edit::del);
    script.insert(script.end(), b.size(), edit::ins);
    return;
  }
  const std::size_t from = script.size();
  std::int64_t x = n, y = m;
  for (std::int64_t d = found; d > 0; --d) {
    auto at = [&](std::int64_t k) { return std::int64_t{trace[static_cast<std::size_t>(d * d + k + d)]}; };
    const std::int64_t k = x - y;
    const std::int64_t pk = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
    const std::int64_t px = at(pk), py = px - pk;
    while (x > px && y > py) {
      script.push_back(edit::same);
      --x, --y;
    }
    script.push_back(x == px ? edit::ins : edit::del);
    x = px, y = py;
  }
  while (x > 0 && y > 0) {
    script.push_back(edit::same);
    --x, --y;
  }
  std::reverse(script.begin() + static_cast<std::ptrdiff_t>(from), script.end());
}

// The script of the whole texts, one edit a line: the common start, the middle, the common end.
std::vector<edit> scriptOf(const lines& a, const lines& b) {
  std::size_t lo = 0;
  while (lo < a.size() && lo < b.size() && a[lo] == b[lo]) ++lo;
  std::size_t ahi = a.size(), bhi = b.size();
  while (ahi > lo && bhi > lo && a[ahi - 1] == b[bhi - 1]) --ahi, --bhi;
  std::vector<std::uint32_t> na, nb;
  numberLines(a, lo, ahi, b, lo, bhi, na, nb);
  std::vector<edit> script(lo, edit::same);
  shortestScript(na, nb, script);
  script.insert(script.end(), a.size() - ahi, edit::same);
  return script;
}

// "-3,4" as a hunk header writes a range: a one-line range without its count, an empty one at
// the line before it.
std::string range(char sign, std::size_t start, std::size_t count) {
  if (count == 1) return base::Sprintf("%s%d", std::string(1, sign), start + 1);
  return base::Sprintf("%s%d,%d", std::string(1, sign), count == 0 ? start : start + 1, count);
}

void appendLine(std::string& out, char sign, std::string_view line) {
  out += sign;
  out.append(line);
  if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

}  // namespace

base::MaybeError UnifiedDiff(std::string_view want, std::string_view got,
                             const std::string& wantLabel, const std::string& gotLabel,
                             std::string& diff) {
  diff.clear();
  if (want == got) return std::nullopt;
  const std::size_t wantLines = lineCount(want), gotLines = lineCount(got);
  if (wantLines > maxDiffLines || gotLines > maxDiffLines) {
    return base::MakeError("%s has %d lines and %s has %d; a diff takes texts of at most %d lines",
                           wantLabel, wantLines, gotLabel, gotLines, maxDiffLines);
  }
  const lines a = linesOf(want), b = linesOf(got);
  const std::vector<edit> script = scriptOf(a, b);
  std::string& out = diff;
  out = "--- " + wantLabel + "\n+++ " + gotLabel + "\n";
  // at and bt: the lines of a and of b that the script's first i edits stand for.
  std::size_t i = 0, at = 0, bt = 0;
  while (i < script.size()) {
    std::size_t first = i;
    while (first < script.size() && script[first] == edit::same) ++first;
    if (first == script.size()) break;
    const std::size_t start = std::max(i, first >= diffContext ? first - diffContext : 0);
    for (; i < start; ++i) {
      if (script[i] != edit::ins) ++at;
      if (script[i] != edit::del) ++bt;
    }
    // The hunk runs on while the next change is at most two contexts of kept lines away (the
    // two hunks' contexts would meet).
    std::size_t last = first;
    for (std::size_t k = first; k < script.size() && k - last <= 2 * diffContext + 1; ++k) {
      if (script[k] != edit::same) last = k;
    }
    const std::size_t end = std::min(script.size(), last + diffContext + 1);
    std::size_t acount = 0, bcount = 0;
    for (std::size_t k = start; k < end; ++k) {
      if (script[k] != edit::ins) ++acount;
      if (script[k] != edit::del) ++bcount;
    }
    out += "@@ " + range('-', at, acount) + " " + range('+', bt, bcount) + " @@\n";
    for (; i < end; ++i) {
      switch (script[i]) {
        case edit::same:
          appendLine(out, ' ', a[at++]);
          ++bt;
          break;
        case edit::del: appendLine(out, '-', a[at++]); break;
        case edit::ins: appendLine(out, '+', b[bt++]); break;
      }
    }
  }
  return std::nullopt;
}

base::MaybeError ReadExpected(const std::string& path, std::string& out) {
  base::RegularFile f;
  if (base::MaybeError e = f.Open(path, path)) return e;
  return f.ReadAll(out, maxExpectBytes, "an expected-output file");
}

base::MaybeError WriteExpected(const std::string& path, std::string_view text) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return base::MakeError("%s is not a regular file; --expect-update writes regular files only",
                           path);
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return base::MakeError("open %s: %s", path, std::strerror(errno));
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return base::MakeError("write %s: %s", path, std::strerror(e));
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) return base::MakeError("close %s: %s", path, std::strerror(errno));
  return std::nullopt;
}

}  // namespace larkbench
