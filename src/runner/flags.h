// The larkbench command line: its flags, their parser and the usage listing.
//
// Grammar. Flags come as -name value, -name=value, --name value or --name=value. A bool flag
// takes no separate value: -name alone switches it on, and only -name=value sets it explicitly
// (true/false, 1/0, t/f, T/F, TRUE/FALSE, True/False). A value flag takes the next argument as
// its value whatever it looks like, so "--shield -1" works. "--" alone ends the flags and is
// consumed; the first argument that is not a flag (does not begin with "-", or is exactly "-")
// stops parsing, and it and everything after it are left unparsed. -h, -help, --h and --help
// ask for the usage listing.
//
// Values. Int flags are 32-bit, xp is 64-bit; both take an optional sign and Go's integer
// literal forms: decimal, 0x/0X hex, 0o/0O or a leading 0 for octal, 0b/0B binary, and "_"
// between digits. Float flags take a whole decimal or hex floating-point text (inf and nan
// included); leading blanks and trailing junk are refused.
//
// Complaints. A parse that fails carries one line of text (no line end); the caller prints it,
// then the usage, to the error stream and exits 2:
//   flag provided but not defined: -NAME
//   bad flag syntax: ARG                     (---x, -=x, --=x)
//   flag needs an argument: -NAME
//   invalid value "TEXT" for flag -NAME: parse error
//   invalid value "TEXT" for flag -NAME: value out of range
//   invalid boolean value "TEXT" for -NAME: parse error
// TEXT is quoted with backslash escapes for '"', '\\', control characters and invalid UTF-8.
// -NAME and ARG stand as written, unless they hold a control character: then they are quoted the
// same way, so that a complaint is always one line.
#pragma once

#include "runner/namespaces.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace larkbench {

// Every flag's value after parsing; a default-constructed Flags holds the defaults.
struct Flags {
  int ticks = 3;
  double life = 100;
  double mana = 100;
  double shield = 100;
  int level = 92;
  std::int64_t xp = 2350000000;
  double x = 1000;
  double y = 1000;
  int zoneAt = 0;
  bool notOk = false;
  bool posUnreadable = false;
  bool noFlasks = false;
  bool map = true;
  bool tac = false;
  bool focused = true;
  bool allowKeys = false;
  bool quiet = false;
  bool entityRules = false;
  bool hideHidden = false;
  bool movement = false;
  bool stats = false;
  bool buffs = false;
  bool buffsUnknown = false;
  bool panelOpen = false;
  bool panelUnknown = false;
  std::string terrain;
  bool entities = false;
  int damage = 0;
  int hitEvery = 0;
  double bossDist = 300;
  int abilityAt = 0;
  int abilityEvery = 0;
  double animLen = 1.8;
  int idleMs = 1073741824;
  int mouseX = 1280;
  int mouseY = 800;
  std::string heldKeys;
  std::string pressedKeys;
  std::string mouseButtons;
  bool allowMouse = false;
  bool allowOverride = false;
  bool realtime = false;
  std::string with;
  std::string scenario;            // a Lua file that scripts the world over the run
  std::vector<std::string> set;    // ID=VALUE or FILE.lua:ID=VALUE, each --set in order

  // larkbench's own flags (listed after the scripted game's in the usage): CI, pictures,
  // watching.
  std::string expect;
  bool expectUpdate = false;
  bool json = false;
  bool strict = false;
  bool virtualTime = false;
  std::string png;   // draw one tick as a PNG picture into this file
  int pngTick = 0;   // the tick --png draws; 0: the last
  bool watch = false;
  std::string profile;     // write the target's sampled hook stacks, folded, into this file
  int profileInterval = 1; // milliseconds between two samples
  std::string profilePng;  // draw the samples as a flame graph into this PNG file
};

// Where a flag's value lives in Flags; the member's type is the flag's kind.
using FlagField = std::variant<int Flags::*, std::int64_t Flags::*, double Flags::*,
                               bool Flags::*, std::string Flags::*,
                               std::vector<std::string> Flags::*>;

// One flag definition.
struct FlagDef {
  const char* name;
  FlagField field;
  const char* help;
};

// The scripted game's flags (and the run's: ticks, grants, companions), in declaration order.
const std::vector<FlagDef>& FlagTable();
// larkbench's own flags (CI: virtual time, expected output, strict status, JSON Lines; the PNG
// picture; the watch; the profile), in declaration order. The parser takes both tables alike; the usage lists
// these apart, after the scripted game's.
const std::vector<FlagDef>& OwnFlagTable();

// The kind a flag's listing entry shows: "" for bool, "int" (32- and 64-bit), "float",
// "string" (a repeatable flag too: each use adds one value).
std::string KindName(const FlagDef& def);

// The text form of a flag's default value: "3", "100", "1.8", "true", "" ...
std::string DefaultText(const FlagDef& def);

// One flag the parser read: its definition and the arguments it took (the flag, and its value
// when that came separately), counted in the parsed list.
struct FlagUse {
  const FlagDef* def = nullptr;
  std::size_t at = 0;
  std::size_t count = 1;
};

struct ParseResult {
  enum class Outcome {
    parsed,      // the flags were read into the Flags record
    help,        // -h or -help: print the usage, exit 0
    usageError,  // print `complaint` and the usage, exit 2
  };
  Outcome outcome = Outcome::parsed;
  std::string complaint;          // set for usageError
  std::vector<std::string> rest;  // the arguments left unparsed, from the one that stopped it
  std::vector<FlagUse> used;      // the flags read, in order
};

// Parses `args` (without the program name and the target path) into `out`. Flags read before
// a failure keep their new values.
ParseResult ParseFlags(const std::vector<std::string>& args, Flags& out);

// The usage text: the synopsis, one line of purpose and every flag of FlagTable sorted by name,
// each as "  -name kind\n    \thelp text (default X)\n", the default shown only when it is not
// zero, false or empty (strings in double quotes); then an empty line, "larkbench's own flags:"
// and OwnFlagTable's flags listed the same way.
std::string UsageText();

struct SplitArgs {
  std::optional<std::string> target;  // the plugin path, when one was found
  std::size_t targetAt = 0;           // its index among the arguments
  std::vector<std::string> rest;      // every other argument, in order
};

// Finds the target among the arguments after the program name: the first one that does not
// begin with "-", is at least 4 bytes long and ends with ".lua" (lower case). It may stand
// anywhere, even where a flag expects its value, except right after -scenario or --scenario,
// whose value is a Lua file of its own.
SplitArgs splitPath(const std::vector<std::string>& args);

// The arguments with every use of the named flag taken out (its value too, when that came
// separately); the target and every other argument stay in their order. A flag's name inside
// another flag's value ("--with --watch") is that flag's value and stays.
std::vector<std::string> argsWithout(const std::vector<std::string>& args, std::string_view name);

// The companions --with asks for: the comma-separated names, trimmed, empty ones dropped,
// each reduced to its last path element, the target's own file name dropped.
std::set<std::string> parseWith(const std::string& with, const std::string& targetFile);

// Splits a comma-separated list: each piece trimmed of surrounding white space, empty pieces
// dropped, case kept.
std::vector<std::string> splitList(const std::string& list);

}  // namespace larkbench
