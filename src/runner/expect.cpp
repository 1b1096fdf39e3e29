#include "runner/expect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/file.h"
#include "base/format.h"

namespace larkbench {

namespace {

constexpr std::size_t diffContext = 3;

// The lines of text, each with its line end (the last one may lack it).
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::size_t len = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, len));
    text.remove_prefix(len);
  }
  return lines;
}

enum class edit : char { same, del, ins };

// One line of the edit script, with where it stands in each text: a kept or removed line at
// its index in want, an added one at the number of want's lines before it (and the same for got).
struct step {
  edit e;
  std::size_t at, bt;
};

using lines = std::vector<std::string_view>;

// The shortest edit script turning a into b, lines given by number (equal lines, equal numbers):
// Myers' greedy algorithm, keeping the furthest-reaching diagonal of every round. Past
// maxDiffEdits rounds it gives up on a shortest script and returns one that removes all of a and
// then adds all of b. Its memory is bounded by the rounds, not by the texts.
std::vector<edit> shortestScript(const std::vector<std::uint32_t>& a,
                                 const std::vector<std::uint32_t>& b) {
  const std::int64_t n = static_cast<std::int64_t>(a.size()), m = static_cast<std::int64_t>(b.size());
  const std::int64_t rounds = std::min<std::int64_t>(n + m, maxDiffEdits);
  const std::int64_t off = rounds + 1;
  std::vector<std::int64_t> v(static_cast<std::size_t>(2 * rounds + 3), 0);
  std::vector<std::vector<std::int64_t>> trace;  // trace[d][k + d]: v as round d found it
  std::int64_t found = -1;
  for (std::int64_t d = 0; d <= rounds && found < 0; ++d) {
    trace.emplace_back(v.begin() + (off - d), v.begin() + (off + d + 1));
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
  std::vector<edit> script;
  if (found < 0) {
    script.assign(a.size(), edit::del);
    script.insert(script.end(), b.size(), edit::ins);
    return script;
  }
  std::int64_t x = n, y = m;
  for (std::int64_t d = found; d > 0; --d) {
    const std::vector<std::int64_t>& t = trace[static_cast<std::size_t>(d)];
    auto at = [&](std::int64_t k) { return t[static_cast<std::size_t>(k + d)]; };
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
  std::reverse(script.begin(), script.end());
  return script;
}

// The script of the whole texts: the common start, the middle, the common end. The middle's
// lines are numbered first, so the search compares numbers, not texts.
std::vector<step> stepsOf(const lines& a, const lines& b) {
  std::size_t lo = 0;
  while (lo < a.size() && lo < b.size() && a[lo] == b[lo]) ++lo;
  std::size_t ahi = a.size(), bhi = b.size();
  while (ahi > lo && bhi > lo && a[ahi - 1] == b[bhi - 1]) --ahi, --bhi;
  std::unordered_map<std::string_view, std::uint32_t> numbers;
  auto numbered = [&](const lines& l, std::size_t from, std::size_t to) {
    std::vector<std::uint32_t> out;
    out.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) {
      out.push_back(numbers.try_emplace(l[i], static_cast<std::uint32_t>(numbers.size())).first->second);
    }
    return out;
  };
  const std::vector<std::uint32_t> na = numbered(a, lo, ahi), nb = numbered(b, lo, bhi);
  std::vector<edit> script(lo, edit::same);
  std::vector<edit> mid = shortestScript(na, nb);
  script.insert(script.end(), mid.begin(), mid.end());
  script.insert(script.end(), a.size() - ahi, edit::same);
  std::vector<step> steps;
  steps.reserve(script.size());
  std::size_t at = 0, bt = 0;
  for (edit e : script) {
    steps.push_back({e, at, bt});
    if (e != edit::ins) ++at;
    if (e != edit::del) ++bt;
  }
  return steps;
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

std::string UnifiedDiff(std::string_view want, std::string_view got, const std::string& wantLabel,
                        const std::string& gotLabel) {
  if (want == got) return {};
  const lines a = linesOf(want), b = linesOf(got);
  const std::vector<step> steps = stepsOf(a, b);
  std::string out = "--- " + wantLabel + "\n+++ " + gotLabel + "\n";
  std::size_t i = 0;
  while (i < steps.size()) {
    std::size_t first = i;
    while (first < steps.size() && steps[first].e == edit::same) ++first;
    if (first == steps.size()) break;
    const std::size_t start = std::max(i, first >= diffContext ? first - diffContext : 0);
    // The hunk runs on while the next change is at most two contexts of kept lines away (the
    // two hunks' contexts would meet).
    std::size_t last = first;
    for (std::size_t k = first; k < steps.size() && k - last <= 2 * diffContext + 1; ++k) {
      if (steps[k].e != edit::same) last = k;
    }
    const std::size_t end = std::min(steps.size(), last + diffContext + 1);
    std::size_t acount = 0, bcount = 0;
    for (std::size_t k = start; k < end; ++k) {
      if (steps[k].e != edit::ins) ++acount;
      if (steps[k].e != edit::del) ++bcount;
    }
    out += "@@ " + range('-', steps[start].at, acount) + " " + range('+', steps[start].bt, bcount) +
           " @@\n";
    for (std::size_t k = start; k < end; ++k) {
      const step& s = steps[k];
      switch (s.e) {
        case edit::same: appendLine(out, ' ', a[s.at]); break;
        case edit::del: appendLine(out, '-', a[s.at]); break;
        case edit::ins: appendLine(out, '+', b[s.bt]); break;
      }
    }
    i = end;
  }
  return out;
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
