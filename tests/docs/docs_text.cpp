/*
 * Turns the plugin kit's markdown and Lua annotation files into data for the docs tests. Text is
 * split into lines, fenced blocks and table cells. RunnableExamples then reads the output of
 * Blocks: it finds each "lua runnable" block and scans the blocks after it for that block's files,
 * command and expected output. The reference readers look only inside one "## " section, found by
 * section, and collect names with regexes held as function-local statics, each built once on first
 * use.
 */
#include "docs_text.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace docs {

namespace {

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  // The same characters are stripped at both ends, so "  a b \r" gives b=2 and e=4, and substr(2,
  // 3) is "a b"; an all-blank string returns empty.
  return s.substr(b, e - b + 1);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // getline drops each line break, and a final break adds no empty last line, so "a\n\nb\n" gives
  // three lines with an empty middle one.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool startsWith(const std::string& s, const std::string& prefix) {
  // compare limits its count to the part of s past 0, so a string shorter than prefix never
  // matches; an empty prefix always does.
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The cells of a table row "| a | b |", trimmed. A "|" inside backticks belongs to its cell.
std::vector<std::string> cells(const std::string& row) {
  std::vector<std::string> out;
  std::string cur;
  bool code = false;
  // Starting at 1 skips the row's opening "|". Text after the last unquoted "|" stays in cur and
  // is dropped, so "| a | b |" gives {"a", "b"}.
  for (std::size_t i = 1; i < row.size(); ++i) {
    const char c = row[i];
    // The backtick is toggled before the "|" test and is kept in the cell text, so Backticked can
    // still find it later.
    if (c == '`') code = !code;
    if (c == '|' && !code) {
      out.push_back(trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// The lines of the section under the heading "## TITLE", up to the next "## " heading.
std::vector<std::string> section(const std::string& markdown, const std::string& title) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : lines(markdown)) {
    // Only "## " headings switch the state, and the heading line itself is never kept; "### "
    // headings do not start with "## ", so subsections stay inside their section.
    if (startsWith(l, "## ")) in = l == "## " + title;
    else if (in) out.push_back(l);
  }
  return out;
}

// A block that shows a runnable example's command line: one line, "larkbench ...".
bool isCommandLine(const Block& b) {
  // Blocks ends every line with "\n", so the only break sitting at the very end means the block
  // holds exactly one line.
  return b.info == "sh" && startsWith(b.text, "larkbench ") &&
         b.text.find('\n') == b.text.size() - 1;
}

}  // namespace

std::string ReadRepoFile(const std::string& relative) {
  // A missing file leaves the stream failed, the copy below reads nothing and the result is empty.
  std::ifstream f(std::string(LARK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<Block> Blocks(const std::string& markdown) {
  std::vector<Block> out;
  std::vector<std::string> ls = lines(markdown);
  for (std::size_t i = 0; i < ls.size(); ++i) {
    const std::string& l = ls[i];
    if (startsWith(l, "#")) {
      // Headings are only seen outside fences, because the inner loop below consumes a block's
      // lines.
      out.push_back({static_cast<int>(i + 1), "#", l});
      continue;
    }
    if (!startsWith(l, "```")) continue;
    Block b;
    b.line = static_cast<int>(i + 1);
    b.info = trim(l.substr(3));
    // The loop stops on the closing fence, and the outer ++i then steps past it; an unclosed fence
    // takes the rest of the text.
    for (++i; i < ls.size() && !startsWith(ls[i], "```"); ++i) b.text += ls[i] + "\n";
    out.push_back(std::move(b));
  }
  return out;
}

std::vector<Runnable> RunnableExamples(const std::string& markdown) {
  std::vector<Runnable> out;
  std::vector<Block> bs = Blocks(markdown);
  for (std::size_t i = 0; i < bs.size(); ++i) {
    std::vector<std::string> w = words(bs[i].info);
    // The info string must begin with the two words "lua runnable"; any words after them are the
    // example's options.
    if (w.size() < 2 || w[0] != "lua" || w[1] != "runnable") continue;
    Runnable r;
    r.line = bs[i].line;
    r.code = bs[i].text;
    for (std::size_t k = 2; k < w.size(); ++k) {
      if (startsWith(w[k], "file=")) r.file = w[k].substr(5);
      else if (w[k] == "mode=test") r.testMode = true;
      else if (startsWith(w[k], "status=")) r.status = std::stoi(w[k].substr(7));
      else r.args.push_back(w[k]);
    }
    for (std::size_t j = i + 1; j < bs.size(); ++j) {
      const std::vector<std::string> iw = words(bs[j].info);
      // Files and the command line count only before any command or output block. Each of
      // "expected" and "stderr" counts once. Any other block, a "#" heading included, ends the
      // scan, so runnable, scenario, sh, expected, stderr are all taken, but a second "expected"
      // stops it.
      const bool before = !r.hasCommand && !r.hasStdout && !r.hasStderr;
      if (iw.size() == 3 && iw[0] == "lua" && (iw[1] == "scenario" || iw[1] == "test") &&
          startsWith(iw[2], "file=") && before) {
        r.files.emplace_back(iw[2].substr(5), bs[j].text);
      } else if (isCommandLine(bs[j]) && before) {
        r.hasCommand = true;
        r.command = words(bs[j].text);
      } else if (bs[j].info == "expected" && !r.hasStdout) {
        r.hasStdout = true;
        r.stdout_ = bs[j].text;
      } else if (bs[j].info == "stderr" && !r.hasStderr) {
        r.hasStderr = true;
        r.stderr_ = bs[j].text;
      } else {
        break;
      }
    }
    // The outer loop still visits the blocks consumed here, but they fail the "lua runnable"
    // check.
    out.push_back(std::move(r));
  }
  return out;
}

std::string NormaliseTimings(const std::string& output) {
  // std::regex's ^ matches only at the start of the input, so a following line is anchored by its
  // preceding "\n", which $1 puts back. "tick 3 (12.5ms," becomes "tick 3 (_ms,".
  static const std::regex tick(R"((^|\n)tick ([0-9]+) \([0-9.]+ms,)");
  static const std::regex pass(R"((^|\n)· plugins: a pass took [0-9]+ms against a [0-9]+ms tick — [^\n]*\n)");
  std::string s = std::regex_replace(output, tick, "$1tick $2 (_ms,");
  // The whole slow-pass line goes, its own trailing break included, while the break before it is
  // kept through $1.
  return std::regex_replace(s, pass, "$1");
}

// GoogleTest calls this overload to name a parameter in failure reports.
void PrintTo(const Runnable& r, std::ostream* os) {
  *os << "the example " << r.file << " at PLUGINS.md:" << r.line;
}

Documented DocumentedApi(const std::string& markdown) {
  // Function names may hold dots and must be followed by "(", while table names taken from
  // "###"/"####" headings may not hold dots.
  static const std::regex row(R"(^\| `([A-Za-z_][A-Za-z0-9_.]*)\()");
  static const std::regex heading(R"(^#{3,4} `([A-Za-z_][A-Za-z0-9_]*)`)");
  Documented d;
  for (const std::string& l : section(markdown, "The API, table by table")) {
    std::smatch m;
    if (std::regex_search(l, m, row)) d.functions.insert(m[1]);
    else if (std::regex_search(l, m, heading)) d.tables.insert(m[1]);
  }
  return d;
}

std::vector<std::vector<std::string>> MarkedTable(const std::string& markdown,
                                                  const std::string& marker) {
  std::vector<std::vector<std::string>> out;
  std::vector<std::string> ls = lines(markdown);
  std::size_t i = 0;
  while (i < ls.size() && trim(ls[i]) != marker) ++i;
  if (i == ls.size()) return out;
  // Lines between the marker and the table are skipped; without any "|" line after the marker, the
  // result stays empty.
  for (++i; i < ls.size() && !startsWith(ls[i], "|"); ++i) {
  }
  int row = 0;
  // The table ends at the first line not starting with "|". Row 0 is the heading and row 1 the
  // separator.
  for (; i < ls.size() && startsWith(ls[i], "|"); ++i, ++row) {
    if (row >= 2) out.push_back(cells(ls[i]));  // past the heading and the separator
  }
  return out;
}

std::vector<std::string> Backticked(const std::string& cell) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    const auto b = cell.find('`', at);
    if (b == std::string::npos) break;
    const auto e = cell.find('`', b + 1);
    // An unpaired last backtick is ignored.
    if (e == std::string::npos) break;
    out.push_back(cell.substr(b + 1, e - b - 1));
    at = e + 1;
  }
  return out;
}

Documented AnnotatedApi(const std::string& annotations) {
  static const std::regex fn(R"(^function ([A-Za-z_][A-Za-z0-9_.]*)\()");
  static const std::regex table(R"(^([A-Za-z_][A-Za-z0-9_]*) = \{\})");
  Documented d;
  for (const std::string& l : lines(annotations)) {
    std::smatch m;
    if (std::regex_search(l, m, fn)) d.functions.insert(m[1]);
    else if (std::regex_search(l, m, table)) d.tables.insert(m[1]);
  }
  return d;
}

std::set<std::string> DocumentedWorld(const std::string& markdown) {
  static const std::regex fn(R"(^\| `world\.([A-Za-z_][A-Za-z0-9_.]*)[({])");
  static const std::regex method(R"(^\| `monster:([A-Za-z_][A-Za-z0-9_]*)[({])");
  std::set<std::string> out;
  for (const std::string& l : section(markdown, "Scripting the world")) {
    std::smatch m;
    if (std::regex_search(l, m, fn)) out.insert(m[1]);
    else if (std::regex_search(l, m, method)) out.insert("monster:" + m[1].str());
  }
  return out;
}

std::set<std::string> AnnotatedWorld(const std::string& annotations) {
  static const std::regex fn(R"(^function world\.([A-Za-z_][A-Za-z0-9_.]*)\()");
  static const std::regex method(R"(^function monster:([A-Za-z_][A-Za-z0-9_]*)\()");
  std::set<std::string> out;
  for (const std::string& l : lines(annotations)) {
    std::smatch m;
    if (std::regex_search(l, m, fn)) out.insert(m[1]);
    else if (std::regex_search(l, m, method)) out.insert("monster:" + m[1].str());
  }
  return out;
}

namespace {

// An assert spelling as written in a cell, "assert.is_not.equal(a, b)" or
// "assert.is[\"nil\"](v)", as the path after "assert.": "is_not.equal", "is.nil"; "" for one
// that is not a spelling.
std::string spellingOf(const std::string& code) {
  static const std::regex bracket(R"re(\["([A-Za-z_]+)"\])re");
  if (!startsWith(code, "assert.")) return "";
  // The path runs from after "assert." to the first "(" or to the end, so "assert.is[\"nil\"](v)"
  // yields 'is["nil"]' and then "is.nil".
  std::string path = code.substr(7, code.find('(') == std::string::npos ? std::string::npos
                                                                            : code.find('(') - 7);
  return std::regex_replace(path, bracket, ".$1");
}

}  // namespace

TestingNames DocumentedTesting(const std::string& markdown) {
  static const std::regex global(R"(^\| `([a-z_]+)\()");
  static const std::regex field(R"(^\| `larkbench\.([a-z_]+)[({])");
  static const std::regex method(R"(^\| `run[:.]([a-z_]+))");
  TestingNames d;
  for (const std::string& l : section(markdown, "Testing a plugin")) {
    std::smatch m;
    if (std::regex_search(l, m, global)) {
      d.globals.insert(m[1]);
    } else if (std::regex_search(l, m, field)) {
      // Any larkbench.* row also records "larkbench" itself as documented, as any assert row does
      // for "assert".
      d.globals.insert("larkbench");
      d.larkbench.insert(m[1]);
    } else if (std::regex_search(l, m, method)) {
      d.runMethods.insert(m[1]);
    } else if (startsWith(l, "| `assert.")) {
      d.globals.insert("assert");
      const std::vector<std::string> cs = cells(l);
      // Only the first two cells, the forms and their negations, are searched.
      for (std::size_t i = 0; i < cs.size() && i < 2; ++i) {
        for (const std::string& code : Backticked(cs[i])) {
          if (std::string sp = spellingOf(code); !sp.empty()) d.spellings.insert(sp);
        }
      }
    }
  }
  return d;
}

TestingNames AnnotatedTesting(const std::string& annotations) {
  static const std::regex klass(R"(^---@class ([A-Za-z_.]+))");
  static const std::regex fieldLine(R"(^---@field ([a-z_]+) (\S+))");
  static const std::regex global(R"(^function ([a-z_]+)\()");
  static const std::regex globalValue(R"(^([a-z_]+) = )");
  static const std::regex larkbenchFn(R"(^function larkbench\.([a-z_]+)\()");
  static const std::regex runFn(R"(^function Run:([a-z_]+)\()");
  static const std::regex assertFn(R"(^function Assert\.([a-z_]+)\()");
  static const std::regex assertValue(R"re(^Assert(?:\.([a-z_]+)|\["([a-z_]+)"\]) = function\()re");
  TestingNames d;
  std::string inClass;
  for (const std::string& l : lines(annotations)) {
    std::smatch m;
    if (std::regex_search(l, m, klass)) {
      // The class stays current across the "---" lines after it, and the first line not starting
      // with "---" clears it.
      inClass = m[1];
    } else if (std::regex_search(l, m, fieldLine)) {
      if (inClass == "larkbench.Run") d.runMethods.insert(m[1]);
      else if (inClass == "larkbench.RunOptions") d.options.insert(m[1]);
      else if (inClass == "larkbench.Assert" && m[2] == "larkbench.Assert") d.chains.insert(m[1]);
    } else if (!startsWith(l, "---")) {
      inClass.clear();
      if (std::regex_search(l, m, global)) d.globals.insert(m[1]);
      else if (std::regex_search(l, m, globalValue)) d.globals.insert(m[1]);
      else if (std::regex_search(l, m, larkbenchFn)) d.larkbench.insert(m[1]);
      else if (std::regex_search(l, m, runFn)) d.runMethods.insert(m[1]);
      else if (std::regex_search(l, m, assertFn)) d.spellings.insert(m[1]);
      else if (std::regex_search(l, m, assertValue)) d.spellings.insert(m[1].matched ? m[1] : m[2]);
    }
  }
  return d;
}

}  // namespace docs
