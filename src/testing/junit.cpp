/*
 * Builds the JUnit XML text from file results, and writes any text to a path so that it replaces
 * the old file whole. JUnitXML first sums countsOf over the files for the root's totals, then
 * walks them again and writes each suite's counts and cases through appendCase and appendProblem.
 * Both helpers pass every text through EscapeXML and every time through seconds. appendCase leaves
 * its start tag open, so the caller closes it with "/>" for a pass or with ">" before a child
 * element.
 */
#include "testing/junit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/unicode.h"

namespace larkbench::testing {

namespace {

// The UTF-8 bytes put in place of each character that XML cannot hold.
constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

std::string seconds(double s) {
  // NaN, infinities and negatives print as 0.000, and anything above 1e9 prints as 1000000000.000,
  // which keeps the text well inside the 32-byte buffer.
  if (!std::isfinite(s) || s < 0) s = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", s > 1e9 ? 1e9 : s);
  return buf;
}

struct counts {
  int tests = 0, failures = 0, errors = 0, skipped = 0;
  double time = 0;
};

counts countsOf(const fileResult& f) {
  counts c;
  c.time = f.seconds;
  // A file that did not load counts as one test with one error, whatever tests were found before
  // the error, which matches the single "(load)" case that JUnitXML writes.
  if (!f.loaded) {
    c.tests = 1;
    c.errors = 1;
    return c;
  }
  for (const testResult& t : f.tests) {
    ++c.tests;
    if (t.outcome == testResult::Outcome::failed) ++c.failures;
    if (t.outcome == testResult::Outcome::error) ++c.errors;
    if (t.outcome == testResult::Outcome::pending) ++c.skipped;
  }
  return c;
}

void appendCounts(std::string& out, const counts& c) {
  out += " tests=\"" + std::to_string(c.tests) + "\" failures=\"" + std::to_string(c.failures) +
         "\" errors=\"" + std::to_string(c.errors) + "\" skipped=\"" +
         std::to_string(c.skipped) + "\" time=\"" + seconds(c.time) + "\"";
}

// <failure message="...">body</failure>, or the same for error; the body is the detail, or the
// message again when there is no detail, since some CI pages show only the body.
void appendProblem(std::string& out, const char* element, const std::string& message,
                   const std::string& detail) {
  out += std::string("      <") + element + " message=\"" + EscapeXML(message) + "\">";
  out += EscapeXML(detail.empty() ? message : detail);
  out += std::string("</") + element + ">\n";
}

void appendCase(std::string& out, const std::string& name, const std::string& classname,
                double time) {
  out += "    <testcase name=\"" + EscapeXML(name) + "\" classname=\"" + EscapeXML(classname) +
         "\" time=\"" + seconds(time) + "\"";
}

}  // namespace

std::string EscapeXML(std::string_view text) {
  // Bytes from 0x80 up reach the last branch and are copied unchanged, so multi-byte characters
  // survive; for example "é" as C3 A9 is kept.
  const std::string clean = skylark::base::ReplaceNonText(text);  // bytes that are not UTF-8, NUL
  std::string out;
  out.reserve(clean.size());
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(clean[i]);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&apos;"; continue;
      // As references they survive a parser's normalising of attribute values and line ends.
      case '\t': out += "&#9;"; continue;
      case '\n': out += "&#10;"; continue;
      case '\r': out += "&#13;"; continue;
      default: break;
    }
    // Only controls other than tab, line feed and carriage return arrive here below 0x20; DEL
    // (0x7F) and the C1 range are kept.
    if (c < 0x20) {
      out += replacement;
    } else if (c == 0xEF && i + 2 < clean.size() && clean[i + 1] == '\xBF' &&
               (clean[i + 2] == '\xBE' || clean[i + 2] == '\xBF')) {
      out += replacement;  // U+FFFE and U+FFFF are not XML characters
      // Skips the two continuation bytes, so EF BF BE becomes one U+FFFD rather than one plus two
      // stray bytes.
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string JUnitXML(const std::vector<fileResult>& files) {
  counts total;
  for (const fileResult& f : files) {
    counts c = countsOf(f);
    total.tests += c.tests;
    total.failures += c.failures;
    total.errors += c.errors;
    total.skipped += c.skipped;
    // Only finite, positive file times join the total, so a NaN file time leaves the root at 0.000
    // instead of making the whole sum NaN; each suite's own time is clamped by seconds instead.
    if (std::isfinite(c.time) && c.time > 0) total.time += c.time;
  }
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"larkbench test\"";
  appendCounts(out, total);
  out += ">\n";
  for (const fileResult& f : files) {
    out += "  <testsuite name=\"" + EscapeXML(f.file) + "\"";
    appendCounts(out, countsOf(f));
    out += ">\n";
    if (!f.loaded) {
      // The load failure becomes a case named "(load)", with the file as its classname and time 0,
      // holding loadError as an error whose body repeats the message.
      appendCase(out, "(load)", f.file, 0);
      out += ">\n";
      appendProblem(out, "error", f.loadError, "");
      out += "    </testcase>\n";
    }
    // A file that did not load contributes no test cases, consistent with countsOf counting it as
    // the single load error.
    for (const testResult& t : f.loaded ? f.tests : std::vector<testResult>{}) {
      appendCase(out, t.name, ClassName(f, t), t.seconds);
      switch (t.outcome) {
        case testResult::Outcome::passed:
          out += "/>\n";
          // continue skips the closing tag below, since a passed case was already closed as an
          // empty element.
          continue;
        case testResult::Outcome::failed:
          out += ">\n";
          appendProblem(out, "failure", t.message, t.detail);
          break;
        case testResult::Outcome::error:
          out += ">\n";
          appendProblem(out, "error", t.message, t.detail);
          break;
        case testResult::Outcome::pending:
          out += ">\n      <skipped";
          if (!t.message.empty()) out += " message=\"" + EscapeXML(t.message) + "\"";
          out += "/>\n";
          break;
      }
      out += "    </testcase>\n";
    }
    out += "  </testsuite>\n";
  }
  out += "</testsuites>\n";
  return out;
}

std::string WriteReplacing(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  // O_TRUNC drops whatever an earlier failed run left in the part file; the mode 0666 is narrowed
  // by the process umask.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return tmp + ": " + std::strerror(errno);
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    // A write interrupted by a signal is retried, and a short write only shortens rest so the loop
    // goes on.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes would make no progress, so it is reported as EIO and the part file
      // is removed.
      std::string why = tmp + ": " + std::strerror(n < 0 ? errno : EIO);
      ::close(fd);
      ::unlink(tmp.c_str());
      return why;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // close can report a deferred write error, so a failed close also abandons the part file.
  if (::close(fd) != 0) {
    std::string why = tmp + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return why;
  }
  // rename replaces path in one step on the same file system, so a reader sees either the old text
  // or the new one; the part file sits beside path for that reason. When rename fails, the message
  // names path rather than the part file.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string why = path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return why;
  }
  return "";
}

}  // namespace larkbench::testing
