// The flag table, the parser and the usage listing of the larkbench command line.
#include "runner/flags.h"

#include "base/path.h"
#include "base/quote.h"
#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <type_traits>

namespace larkbench {

namespace {

// The scripted game's flags in declaration order. Help texts are printed exactly as written here.
const std::vector<FlagDef>& flagDefs() {
  // Built once on first call and shared by every caller. Each entry's member pointer type decides
  // how its value is read: bool, 32-bit int, 64-bit int, double, string, or a list that each use
  // appends to. lookup searches this table before ownFlagDefs, so if a name were in both, this
  // entry would win.
  static const std::vector<FlagDef> defs = {
      {"ticks", &Flags::ticks,
       "how many on_tick calls to run"},
      {"life", &Flags::life,
       "life percent"},
      {"mana", &Flags::mana,
       "mana percent"},
      {"shield", &Flags::shield,
       "energy shield percent; -1 = unreadable, so shield_pct() pins at the assume-healthy 100 the way a load screen does"},
      {"level", &Flags::level,
       "character level; 0 = unreadable, so player.level()/player.xp() report ok=false"},
      {"xp", &Flags::xp,
       "total experience earned"},
      {"x", &Flags::x,
       "player world X"},
      {"y", &Flags::y,
       "player world Y"},
      {"zone-at", &Flags::zoneAt,
       "take a portal on this tick: the area id goes unreadable for two ticks and then becomes a new zone, which is what a load screen actually looks like (0 = stay put)"},
      {"not-ok", &Flags::notOk,
       "pretend the game cannot be read at all — a closed client, the login screen, a stuck load: game.ok() is false and EVERY game read fails the way it does live (the _pct vitals pin at 100, position/level/buffs/stats/entities report ok=false, the belt is gone, the area id reads 0, the map/tactical/camera projections all refuse). input.* and game.focused() keep working: they come from your desktop, not the game's memory. Six shipped plugins guard on `if not game.ok() then return end`, and this is the only way that branch can run offline"},
      {"pos-unreadable", &Flags::posUnreadable,
       "make just the position read fail: player.pos()/player.grid() report 0, 0 with ok=false — the exact values a live failed read serves — while everything else stays readable, so a plugin's posOK guard can be watched doing its job in isolation"},
      {"no-flasks", &Flags::noFlasks,
       "serve an empty belt — readable and empty, the live shape when nothing is equipped, distinct from unreadable — so a flask plugin's nothing-to-press branch runs offline"},
      {"map", &Flags::map,
       "pretend the in-game map is open"},
      {"tac", &Flags::tac,
       "pretend the tactical view (default key z) is open and serve its stub projector"},
      {"focused", &Flags::focused,
       "pretend the game has focus (what game.focused() returns)"},
      {"allow-keys", &Flags::allowKeys,
       "let the plugin call key presses; they are printed here, never sent to your desktop"},
      {"quiet", &Flags::quiet,
       "only print draw calls, not host logs"},
      {"entity-rules", &Flags::entityRules,
       "apply the entity rule file to the fixture rows, as the live program does; the fixture includes one row the baseline suppresses"},
      {"hide-hidden", &Flags::hideHidden,
       "drop the fixture's unspawned pack, as the live program does when hide_hidden_monsters is on and the flag's gate is open"},
      {"movement", &Flags::movement,
       "give the fixture monsters a facing angle and a destination, as a build with --probe-bearing/--probe-movement passed would"},
      {"stats", &Flags::stats,
       "serve a fixture character sheet, as a build with --probe-stats passed would"},
      {"buffs", &Flags::buffs,
       "serve a fixture buff list (an aura, a charge stack, and a life-flask effect that expires and comes back)"},
      {"buffs-unknown", &Flags::buffsUnknown,
       "report buffs as UNREADABLE, the state every build is in until --probe-buffs passes; exercises the ok=false branch a plugin must guard"},
      {"panel-open", &Flags::panelOpen,
       "pretend a big game panel is open, so the surfaces that hide behind one can be exercised"},
      {"panel-unknown", &Flags::panelUnknown,
       "pretend the panel state cannot be read, which must never hide anything"},
      {"terrain", &Flags::terrain,
       "serve a real zone's walkability grid to terrain.*: a built-in name (town, large) or a path to a .terrain.gz; unset means terrain.available() is false"},
      {"entities", &Flags::entities,
       "serve a scripted entity fixture (3 normal monsters, 1 rare, 5 landmarks and an expedition monster) and a linear camera stub"},
      {"damage", &Flags::damage,
       "take this much life off every fixture monster each tick, so damage-rate plugins have something to measure offline"},
      {"hit-every", &Flags::hitEvery,
       "take 5% of maximum life off the PLAYER every N ticks (floor 1%), so damage-taken plugins and the events.* feed have hits to record offline (0 = never hit)"},
      {"boss-dist", &Flags::bossDist,
       "world distance of the fixture's rare monster from the player"},
      {"ability-at", &Flags::abilityAt,
       "tick at which the fixture's rare starts casting (0 = never)"},
      {"ability-every", &Flags::abilityEvery,
       "re-start the fixture's cast this many ticks after each start (0 = cast once); lets warn->clear->re-warn cycles run offline"},
      {"anim-len", &Flags::animLen,
       "animation length in seconds for the fixture's cast; the cast ENDS when elapsed reaches it, as live"},
      {"idle-ms", &Flags::idleMs,
       "what input.idle_ms() reports (default: very idle)"},
      {"mouse-x", &Flags::mouseX,
       "what input.mouse() reports for x"},
      {"mouse-y", &Flags::mouseY,
       "what input.mouse() reports for y"},
      {"held-keys", &Flags::heldKeys,
       "comma-separated keys the fake keyboard reports as physically held (e.g. w,esc) — scripts the counter-release and esc-abort paths that are otherwise unreachable offline"},
      {"pressed-keys", &Flags::pressedKeys,
       "comma-separated keys delivered once to input.pressed() (e.g. f9) — edge-triggered and consuming, as in game, so a hotkey plugin's main path can be tested here"},
      {"mouse-buttons", &Flags::mouseButtons,
       "comma-separated mouse buttons input.button() reports as down (left, middle, right)"},
      {"allow-mouse", &Flags::allowMouse,
       "grant the mouse permission; moves and clicks are printed, never sent"},
      {"allow-override", &Flags::allowOverride,
       "grant the override permission; the REAL override engine runs against the printed fakes"},
      {"realtime", &Flags::realtime,
       "sleep the real 50ms tick between on_tick calls so wall-clock behavior (override deadlines/cooldowns, now()-based plugin timers) matches the game; forced on by --allow-override"},
      {"with", &Flags::with,
       "comma-separated plugin files from the target's folder to RUN alongside it (normally they load but stay disabled) — cross-plugin arbitration (the one-key-per-tick claim, duplicate-key agreement, consumed pressed() edges) only exists between two running plugins. They get the same --allow-* grants as the target; their draw calls are counted per tick rather than printed, and their log lines and key traffic show as normal; write it as --with=a.lua,b.lua: after a space, a name ending in .lua is taken for the target"},
      {"scenario", &Flags::scenario,
       "a Lua file that scripts the world tick by tick: its on_tick(t, world) and on_input(attempt, world) change flags, zones, keys, life, monsters, buffs, flasks and the host's grants during the run; each change prints a \"scenario:\" line"},
      {"set", &Flags::set,
       "ID=VALUE (or FILE.lua:ID=VALUE for a --with companion): set a declared setting before the first tick, the value read as a settings file's set.ID is; repeatable"},
  };
  return defs;
}

// larkbench's own flags: what the tool adds around a run of the scripted game (CI runs,
// pictures, watching, profiling).
const std::vector<FlagDef>& ownFlagDefs() {
  // Kept in a table apart from flagDefs only so the usage can list these flags separately. The
  // parser accepts them in the same places and with the same grammar.
  static const std::vector<FlagDef> defs = {
      {"virtual-time", &Flags::virtualTime,
       "run game time on a virtual clock that moves exactly one 50ms tick per pass and never sleeps: now(), the cooldowns, the log limiter and the override engine follow it, hook deadlines still measure real time, and measured durations print as ?ms, so the output is the same on every run and machine; --realtime cannot be combined with it"},
      {"expect", &Flags::expect,
       "compare standard output with this file after the run; on a difference print a unified diff to the error stream and exit 6"},
      {"expect-update", &Flags::expectUpdate,
       "with --expect FILE: write this run's standard output to FILE instead of comparing"},
      {"strict", &Flags::strict,
       "exit 5 when the target or a companion raised an error, timed out, was auto-disabled or drew past the op limit; a closing line on the error stream says which and how many times"},
      {"json", &Flags::json,
       "print JSON Lines instead of text: one object per event, each with a \"type\", as docs/larkbench.schema.json describes"},
      {"png", &Flags::png,
       "draw what the target and its --with companions showed on one tick (the last, or --png-tick) as a 2560x1600 PNG picture of the screen, written to this file"},
      {"png-tick", &Flags::pngTick,
       "the tick --png draws (0 = the last)"},
      {"watch", &Flags::watch,
       "rerun the whole run each time a .lua file in the plugin's folder changes, is added or is removed: the screen is cleared and the new run printed (and --png rewritten); Ctrl-C ends the watch"},
      {"profile", &Flags::profile,
       "sample the target's top level and hooks with the interpreter's profiler and write the stacks to this file as folded stacks (one line per stack: frames outermost first, separated by ;, then the count), which speedscope and flame-graph tools read; a summary of the hottest functions goes to the error stream. Companions are never sampled, and standard output is the same as without --profile"},
      {"profile-interval", &Flags::profileInterval,
       "milliseconds between two samples of --profile or --profile-png while the target's hooks run, 1 to 1000"},
      {"profile-png", &Flags::profilePng,
       "draw the samples as a flame graph into this PNG file (one box per frame, as wide as its samples); works with or without --profile"},
  };
  return defs;
}

// Why a value was refused; the texts appear at the end of a complaint.
constexpr const char* kParseError = "parse error";
// Used both for an integer outside its 32- or 64-bit range and for a float text whose value
// overflows to infinity.
constexpr const char* kRangeError = "value out of range";
// Only parseFloat returns this, for texts that read as inf or nan.
constexpr const char* kNotFinite = "not a finite number";

// Lowers only ASCII letters, whatever the locale, so prefixes and hex digits are matched the same
// way on every machine.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the underscores of an integer literal each sit between digits (a base prefix counts
// as a digit), as in Go's integer literals.
bool underscoresOK(std::string_view s) {
  // A small state machine over the literal. For example, "1_000" and "0x_ff" pass, while "_1",
  // "1__0" and "1_" fail. The sign is skipped first, so "-1_0" is judged as "1_0".
  char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! anything else
  std::size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  // A b/o/x prefix counts as a digit, so one underscore may follow it directly. Only the x prefix
  // lets a-f count as digits afterwards.
  if (s.size() >= 2 && s[0] == '0' &&
      (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    // Any other character right after an underscore ends the check as a failure.
    if (saw == '_') return false;
    saw = '!';
  }
  // An underscore as the last character fails the literal.
  return saw != '_';
}

// The digits of an integer literal after its sign, with the base its prefix gives: 0b, 0o, 0x
// or a leading 0 alone (octal); none is decimal.
std::string_view digitsOf(std::string_view s, unsigned& base) {
  // Needs a non-empty s; parseInt refuses the empty text before calling this. A prefix letter
  // counts only when at least one character follows it. So "0x" alone gets base 8 with digits "x",
  // which parseInt then refuses. "017" gives base 8 with digits "17", and "0" gives base 8 with no
  // digits, which reads as 0.
  base = 10;
  if (s[0] != '0') return s;
  const char prefix = s.size() >= 3 ? lower(s[1]) : '\0';
  base = prefix == 'b' ? 2 : prefix == 'x' ? 16 : 8;
  return prefix == 'b' || prefix == 'o' || prefix == 'x' ? s.substr(2) : s.substr(1);
}

// Reads a signed integer of `bits` bits (32 or 64). On failure sets `err` to the reason.
std::int64_t parseInt(std::string_view text, int bits, const char*& err) {
  // The sign is removed here, so the cutoff below can allow one more magnitude for negative
  // numbers than for positive ones.
  err = nullptr;
  std::string_view s = text;
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) {
    err = kParseError;
    return 0;
  }
  unsigned base = 10;
  std::string_view digits = digitsOf(s, base);
  bool underscores = false;
  bool overflow = false;
  std::uint64_t n = 0;
  // Underscores are skipped while accumulating and checked as a whole afterwards. Letters map to
  // 10..35, so a letter that is a valid digit in another base is still refused by the d >= base
  // test.
  for (char c : digits) {
    unsigned d;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (lower(c) >= 'a' && lower(c) <= 'z') {
      d = static_cast<unsigned>(lower(c) - 'a' + 10);
    } else {
      err = kParseError;
      return 0;
    }
    if (d >= base) {
      err = kParseError;
      return 0;
    }
    // Overflow of the unsigned accumulator is only noted, and the scan goes on. A bad character
    // later in the text still reports a parse error rather than a range error.
    if (n > (std::numeric_limits<std::uint64_t>::max() - d) / base) overflow = true;
    n = n * base + d;
  }
  if (underscores && !underscoresOK(s)) {
    err = kParseError;
    return 0;
  }
  // For 32 bits the cutoff is 2^31: "2147483647" and "-2147483648" are accepted, while
  // "2147483648" is out of range.
  const std::uint64_t cutoff = std::uint64_t{1} << (bits - 1);
  if (overflow || (!neg && n >= cutoff) || (neg && n > cutoff)) {
    err = kRangeError;
    return 0;
  }
  // Negating in unsigned arithmetic means a magnitude equal to the cutoff, such as 2^63 for 64
  // bits, becomes the most negative value without signed overflow.
  return neg ? static_cast<std::int64_t>(0 - n) : static_cast<std::int64_t>(n);
}

// Reads a floating-point number: the whole text must be one strtod number.
double parseFloat(const std::string& text, const char*& err) {
  err = nullptr;
  const char* begin = text.c_str();
  // strtod would skip leading blanks; a flag value must not start with one.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
    err = kParseError;
    return 0;
  }
  char* end = nullptr;
  // strtod only sets errno on trouble, so errno is cleared first so that an earlier call's ERANGE
  // cannot be mistaken for this one.
  errno = 0;
  double v = std::strtod(begin, &end);
  // The number must reach the text's full size. Trailing junk is refused, and so is an embedded
  // NUL byte, because strtod stops reading at it.
  if (end != begin + text.size()) {
    err = kParseError;
    return 0;
  }
  // ERANGE also reports underflow, which yields a usable (tiny or zero) number.
  if (errno == ERANGE && std::isinf(v)) {
    err = kRangeError;
    return 0;
  }
  // nan and inf read as numbers, but no scripted value can be one: a NaN position would reach
  // every fixture row.
  if (!std::isfinite(v)) {
    err = kNotFinite;
    return 0;
  }
  return v;
}

// Reads a bool the way the usual spellings write one.
std::optional<bool> parseBool(std::string_view s) {
  // The match is exact and case-sensitive: "yes" and "tRUE" are neither true nor false, and the
  // caller reports them as a parse error.
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False")
    return false;
  return std::nullopt;
}

// Stores `text` as the value of a non-bool flag. Returns the reason when it is refused.
const char* setValue(const FlagDef& def, const std::string& text, Flags& out) {
  // Called only for non-bool flags, since readValue handles bools before it gets here. On an error
  // the field keeps its previous value. Strings are stored as given with no checks. A list field
  // gains one element per use, which is how a repeated --set accumulates.
  const char* err = nullptr;
  if (auto f = std::get_if<int Flags::*>(&def.field)) {
    auto v = parseInt(text, 32, err);
    // The cast cannot lose anything, because parseInt with 32 bits already refused every value
    // outside int's range.
    if (!err) out.*(*f) = static_cast<int>(v);
  } else if (auto f = std::get_if<std::int64_t Flags::*>(&def.field)) {
    auto v = parseInt(text, 64, err);
    if (!err) out.*(*f) = v;
  } else if (auto f = std::get_if<double Flags::*>(&def.field)) {
    auto v = parseFloat(text, err);
    if (!err) out.*(*f) = v;
  } else if (auto f = std::get_if<std::string Flags::*>(&def.field)) {
    out.*(*f) = text;
  } else if (auto f = std::get_if<std::vector<std::string> Flags::*>(&def.field)) {
    (out.*(*f)).push_back(text);
  }
  return err;
}

// How a complaint shows a flag name or an argument: as written, unless it holds a control
// character (a line break would split the one-line complaint, an escape sequence would reach the
// terminal); then quoted as a value is.
std::string shown(std::string_view s) {
  // Bytes of 0x80 and above pass through unquoted here. Only C0 controls and DEL cause the whole
  // text to be quoted.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return base::Quote(s);
  }
  return std::string(s);
}

// Sets the flag def, written as name, from its "=value" or, for a flag that is not a bool, from
// the next argument (args[i], after which i moves on). The complaint when it is refused.
std::optional<std::string> readValue(const FlagDef& def, std::string_view name,
                                     std::optional<std::string> value,
                                     const std::vector<std::string>& args, std::size_t& i,
                                     Flags& out) {
  // A bool never consumes the next argument. "-map false" sets map on, and the following "false"
  // then stops parsing as the first non-flag argument. Only "-map=false" turns it off.
  if (auto member = std::get_if<bool Flags::*>(&def.field)) {
    // A bool never takes the next argument as its value.
    bool on = true;
    if (value) {
      auto b = parseBool(*value);
      if (!b) {
        // The flag name in a complaint always has a single dash, whichever number of dashes was
        // typed. The name has already matched a table entry, so it needs no shown().
        return "invalid boolean value " + base::Quote(*value) + " for -" + std::string(name) +
               ": " + kParseError;
      }
      on = *b;
    }
    out.*(*member) = on;
    return std::nullopt;
  }
  // With no "=", the next argument is the value whatever it looks like: "--shield -1" gives -1. i
  // advances past it so the value is not read again as a flag.
  if (!value) {
    if (i >= args.size()) return "flag needs an argument: -" + std::string(name);
    value = args[i++];
  }
  if (const char* why = setValue(def, *value, out)) {
    return "invalid value " + base::Quote(*value) + " for flag -" + std::string(name) + ": " + why;
  }
  return std::nullopt;
}

// A linear, case-sensitive search for an exact name, with the scripted game's table first.
const FlagDef* lookup(std::string_view name) {
  for (const auto* table : {&flagDefs(), &ownFlagDefs()}) {
    for (const FlagDef& def : *table) {
      if (name == def.name) return &def;
    }
  }
  return nullptr;
}

// The listing of one table's flags, sorted by name.
std::string listing(const std::vector<FlagDef>& defs) {
  // Sorting pointers orders the listing by bytewise name comparison, so "ability-at" comes before
  // "ability-every", and the tables keep their declaration order.
  std::string text;
  std::vector<const FlagDef*> sorted;
  for (const FlagDef& def : defs) sorted.push_back(&def);
  std::sort(sorted.begin(), sorted.end(), [](const FlagDef* a, const FlagDef* b) {
    return std::string_view(a->name) < std::string_view(b->name);
  });
  for (const FlagDef* def : sorted) {
    text += "  -";
    text += def->name;
    if (std::string kind = KindName(*def); !kind.empty()) {
      text += ' ';
      text += kind;
    }
    text += "\n    \t";
    text += def->help;
    std::string dflt = DefaultText(*def);
    bool isString = std::holds_alternative<std::string Flags::*>(def->field) ||
                    std::holds_alternative<std::vector<std::string> Flags::*>(def->field);
    // A string default is shown in quotes only when it is not empty. A number or bool default is
    // hidden when it is "0" or "false". For example, ticks shows "(default 3)" and map shows
    // "(default true)", while damage shows nothing.
    if (isString) {
      if (!dflt.empty()) text += " (default " + base::Quote(dflt) + ")";
    } else if (dflt != "0" && dflt != "false") {
      text += " (default " + dflt + ")";
    }
    text += '\n';
  }
  return text;
}

}  // namespace

const std::vector<FlagDef>& FlagTable() { return flagDefs(); }
const std::vector<FlagDef>& OwnFlagTable() { return ownFlagDefs(); }

// decltype does not evaluate its operand, so Flags{} is never actually built here. Both 32- and
// 64-bit members fall through to "int".
std::string KindName(const FlagDef& def) {
  return std::visit(
      [](auto member) -> std::string {
        using T = std::remove_reference_t<decltype(Flags{}.*member)>;
        if constexpr (std::is_same_v<T, bool>) return "";
        else if constexpr (std::is_same_v<T, double>) return "float";
        else if constexpr (std::is_same_v<T, std::string>) return "string";
        else if constexpr (std::is_same_v<T, std::vector<std::string>>) return "string";
        else return "int";
      },
      def.field);
}

std::string DefaultText(const FlagDef& def) {
  // One default-constructed Flags is built once, and every flag's default is read from it.
  static const Flags defaults;
  return std::visit(
      [](auto member) -> std::string {
        const auto& v = defaults.*member;
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          // A list flag has no single default, so it gets "", which the listing omits.
          return "";
        } else {
          // Shortest text that reads back as the same number: 100, 1.8, 1073741824.
          char buf[64];
          // to_chars without a format gives the shortest text that round-trips: 1.8 stays "1.8",
          // and xp prints as "2350000000".
          return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        }
      },
      def.field);
}

ParseResult ParseFlags(const std::vector<std::string>& args, Flags& out) {
  ParseResult res;
  // Returns a copy of res with the outcome and complaint set. Flags parsed before the failure keep
  // their values in out, and their entries stay in used, while rest is left empty.
  auto fail = [&](std::string complaint) {
    res.outcome = ParseResult::Outcome::usageError;
    res.complaint = std::move(complaint);
    return res;
  };
  std::size_t i = 0;
  while (i < args.size()) {
    const std::string& arg = args[i];
    // A single "-" or any argument not starting with "-" stops the loop. It and everything after
    // it end up in rest.
    if (arg.size() < 2 || arg[0] != '-') break;  // not a flag: parsing stops here
    std::size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) {  // "--" ends the flags
        ++i;
        break;
      }
    }
    std::string_view name = std::string_view(arg).substr(dashes);
    // Catches "---x", "-=x" and "--=x", whose names after the dashes start with '-' or '='.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return fail("bad flag syntax: " + shown(arg));
    }
    const std::size_t at = i;
    ++i;
    std::optional<std::string> value;
    // The text is split at the first '=', so a value may itself contain '=': "--set=a=b" is flag
    // set with value "a=b".
    if (auto eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    const FlagDef* def = lookup(name);
    if (!def) {
      // Help is recognised only after lookup fails. "-h=1" also asks for help, since the value is
      // dropped.
      if (name == "h" || name == "help") {
        res.outcome = ParseResult::Outcome::help;
        return res;
      }
      return fail("flag provided but not defined: " + shown("-" + std::string(name)));
    }
    if (std::optional<std::string> why = readValue(*def, name, std::move(value), args, i, out)) {
      return fail(std::move(*why));
    }
    // at is the flag's own index, and i - at is 1, or 2 when the value came as the next argument.
    // argsWithout relies on this span.
    res.used.push_back({def, at, i - at});
  }
  // When "--" ended the loop, i is already past it, so "--" itself does not appear in rest.
  res.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return res;
}

std::string UsageText() {
  // The two adjacent literals join at compile time, and the listings are then appended as
  // std::string.
  return "usage: larkbench [flags] <plugin.lua>\n\n"
         "Runs a plugin against a fake game and prints what it draws.\n\n" +
         listing(flagDefs()) + "\nlarkbench's own flags:\n" + listing(ownFlagDefs());
}

SplitArgs splitPath(const std::vector<std::string>& args) {
  SplitArgs split;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    // Only an exact previous argument of "-scenario" or "--scenario" protects a value. In
    // "--scenario=s.lua" the file is inside an argument that starts with '-', so it can never be
    // the target.
    const bool scenarioValue = k > 0 && (args[k - 1] == "-scenario" || args[k - 1] == "--scenario");
    // Only the first match becomes the target, and later .lua arguments stay in rest. For example,
    // {"--ticks","5","p.lua","--map"} gives target p.lua at index 2. {"--with","a.lua","p.lua"}
    // makes a.lua the target. ".LUA" does not match.
    bool isTarget = !split.target && !scenarioValue && !arg.starts_with("-") && arg.size() >= 4 &&
                    arg.ends_with(".lua");
    if (isTarget) {
      split.target = arg;
      split.targetAt = k;
    } else {
      split.rest.push_back(arg);
    }
  }
  return split;
}

std::vector<std::string> argsWithout(const std::vector<std::string>& args, std::string_view name) {
  // The parse writes into a scratch Flags, so the caller's flags are not touched. FlagUse indices
  // count within split.rest, not within args, so drop is indexed by rest position.
  SplitArgs split = splitPath(args);
  Flags scratch;
  ParseResult parsed = ParseFlags(split.rest, scratch);
  std::vector<bool> drop(split.rest.size(), false);
  for (const FlagUse& use : parsed.used) {
    if (name != use.def->name) continue;
    // If the parse stopped early or failed, only the uses read before that point are dropped.
    // Later arguments stay even if they name the flag.
    for (std::size_t k = use.at; k < use.at + use.count && k < drop.size(); ++k) drop[k] = true;
  }
  std::vector<std::string> out;
  // Walking args while skipping the target keeps j aligned with split.rest. For example,
  // {"p.lua","--watch","--ticks","5"} without "watch" gives {"p.lua","--ticks","5"}.
  std::size_t j = 0;  // index into split.rest
  for (std::size_t k = 0; k < args.size(); ++k) {
    if (split.target && k == split.targetAt) {
      out.push_back(args[k]);
      continue;
    }
    if (!drop[j]) out.push_back(args[k]);
    ++j;
  }
  return out;
}

std::set<std::string> parseWith(const std::string& with, const std::string& targetFile) {
  std::set<std::string> wanted;
  // The set removes duplicates, so naming the same companion twice runs it once. Comparing with
  // targetFile is exact, after each piece has been reduced by base::LastElement.
  for (const std::string& piece : splitList(with)) {
    std::string name = base::LastElement(piece);
    if (name != targetFile) wanted.insert(std::move(name));
  }
  return wanted;
}

std::vector<std::string> splitList(const std::string& list) {
  std::vector<std::string> pieces;
  std::string_view rest = list;
  // When no comma is found, substr takes the whole remainder and the loop ends after that last
  // piece. For example, " w, ,esc," gives {"w","esc"}, and an empty list gives no pieces.
  while (true) {
    auto comma = rest.find(',');
    std::string_view piece = base::TrimSpace(rest.substr(0, comma));
    if (!piece.empty()) pieces.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return pieces;
}

}  // namespace larkbench
