// Fuzzes the command line: the input is the whole argument list after the program name, one
// argument per NUL-separated piece. Besides not failing, it checks that
//   - splitPath takes out exactly the first argument that names a plugin and keeps the rest in
//     order;
//   - a refused command line always says why, on one line;
//   - the arguments left unparsed are a tail of the command line;
//   - every value the parser stored reads back to the same value when written as --name=value;
//   - parseWith and splitList give trimmed, non-empty pieces without commas.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "base/path.h"
#include "base/text.h"
#include "check.h"
#include "runner/flags.h"

namespace {

using larkbench::Flags;
using larkbench::ParseResult;

constexpr std::size_t maxArgs = 64;

std::vector<std::string> splitArgs(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (args.size() < maxArgs) {
    const auto nul = rest.find('\0');
    args.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  return args;
}

bool isTarget(const std::string& a) {
  return !a.starts_with("-") && a.size() >= 4 && a.ends_with(".lua");
}

// The value right after -scenario or --scenario is a Lua file of its own, never the target.
bool scenarioValue(const std::vector<std::string>& args, std::size_t i) {
  return i > 0 && (args[i - 1] == "-scenario" || args[i - 1] == "--scenario");
}

void checkSplit(const std::vector<std::string>& args, const larkbench::SplitArgs& split) {
  std::size_t at = args.size();
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (isTarget(args[i]) && !scenarioValue(args, i)) {
      at = i;
      break;
    }
  }
  LARK_CHECK(split.target.has_value() == (at < args.size()), "target found wrongly");
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i != at) rest.push_back(args[i]);
  }
  if (split.target) LARK_CHECK(*split.target == args[at], "a different target was taken");
  LARK_CHECK(split.rest == rest, "the other arguments were not kept in order");
}

// The text of a stored value that the parser must read back as the same value.
template <class T>
std::string valueText(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return v;
  } else {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  }
}

template <class T>
bool same(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, double>) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
  } else {
    return a == b;
  }
}

// Writes every flag whose value is not its default as --name=value and parses that again.
void checkRoundTrip(const Flags& parsed) {
  static const Flags defaults;
  std::vector<std::string> args;
  for (const larkbench::FlagDef& def : larkbench::FlagTable()) {
    std::visit([&](auto member) {
      if (same(parsed.*member, defaults.*member)) return;
      using T = std::remove_cvref_t<decltype(parsed.*member)>;
      if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        // A repeatable flag: one use for each of its values, in order.
        for (const std::string& v : parsed.*member) {
          args.push_back(std::string("--") + def.name + "=" + v);
        }
      } else {
        args.push_back(std::string("--") + def.name + "=" + valueText(parsed.*member));
      }
    }, def.field);
  }
  Flags again;
  ParseResult r = larkbench::ParseFlags(args, again);
  LARK_CHECK(r.outcome == ParseResult::Outcome::parsed, "%s", r.complaint.c_str());
  LARK_CHECK(r.rest.empty(), "arguments left over");
  for (const larkbench::FlagDef& def : larkbench::FlagTable()) {
    std::visit([&](auto member) {
      LARK_CHECK(same(parsed.*member, again.*member), "-%s does not read back", def.name);
    }, def.field);
  }
}

void checkPieces(const std::vector<std::string>& pieces) {
  for (const std::string& p : pieces) {
    LARK_CHECK(!p.empty(), "an empty piece");
    LARK_CHECK(skylark::base::TrimSpace(p) == p, "a piece with blanks around it");
    LARK_CHECK(p.find(',') == std::string::npos, "a piece with a comma");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = splitArgs(data, size);
  const larkbench::SplitArgs split = larkbench::splitPath(args);
  checkSplit(args, split);

  Flags flags;
  const ParseResult r = larkbench::ParseFlags(split.rest, flags);
  switch (r.outcome) {
    case ParseResult::Outcome::usageError:
      LARK_CHECK(!r.complaint.empty(), "a refusal without a reason");
      LARK_CHECK(r.complaint.find('\n') == std::string::npos, "a complaint of several lines");
      break;
    case ParseResult::Outcome::help:
      break;
    case ParseResult::Outcome::parsed: {
      LARK_CHECK(r.rest.size() <= split.rest.size(), "more left over than given");
      const std::size_t from = split.rest.size() - r.rest.size();
      LARK_CHECK(std::equal(r.rest.begin(), r.rest.end(), split.rest.begin() + from),
                 "what is left over is not the tail of the command line");
      checkRoundTrip(flags);
      const std::string file = split.target ? skylark::base::LastElement(*split.target) : "";
      for (const std::string& w : larkbench::parseWith(flags.with, file)) {
        LARK_CHECK(!w.empty() && w != file, "a companion that is empty or the target itself");
      }
      checkPieces(larkbench::splitList(flags.heldKeys));
      checkPieces(larkbench::splitList(flags.pressedKeys));
      checkPieces(larkbench::splitList(flags.mouseButtons));
      break;
    }
  }
  return 0;
}
