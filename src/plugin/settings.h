// A plugin's declared settings and their current values.
//
// A plugin declares its settings in its manifest (api_settings.h turns the manifest entries into
// Setting records). Each plugin has one settingsStore holding the declarations, the current typed
// Value of every declared setting and, as text, values that arrived for ids with no declaration
// (now or any more), so that they survive until a later declaration can take them. The store is
// filled from three sides: the manifest (declare, at every load), the plugin's section of the
// settings file (apply; keys "set." + id) and the plugin's own writes (set). The store object is
// shared with the plugin's next instance when the folder is reloaded, so values survive reloads.
//
// Value texts: "number" and "int" are decimal notation only (an optional sign, digits with an
// optional fraction, an optional exponent; no hex, no inf or nan), "bool" is one of 1 on yes true
// / 0 no off false in any case, "color" is the colour syntax of draw/colour.h, "choice" one of the
// declared choices exactly, "key" a key name of inject/keys.h in any case. Every text String makes
// for a declared setting's value parses back, through the same declaration, to the same value (a
// "number" to three decimals). What parse, the settings table and the manifest make is sound: a
// "number" value is finite and an "int" value a whole number in the signed 64-bit range (set
// stores what it is given).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace skylark::plugin {

// The six setting types as the compiler knows them. Every operation that depends on the type
// looks its kind up once and takes the kind's row of a table (one here for texts and parsing, one
// in api_settings.cpp for the Lua side), so a new kind cannot be half handled.
enum class SettingKind : std::uint8_t { Number, Int, Bool, Color, Choice, Key };
inline constexpr std::size_t settingKindCount = 6;
// The kinds' names, in the enum's order.
inline constexpr std::string_view settingKindNames[settingKindCount] = {
    "number", "int", "bool", "color", "choice", "key"};
constexpr std::string_view kindName(SettingKind k) {
  return settingKindNames[static_cast<std::size_t>(k)];
}

// The type of a setting, as the manifest names it. Any text may arrive here; only the names of
// the six kinds are types.
using SettingType = std::string;
inline const SettingType TypeNumber{kindName(SettingKind::Number)};
inline const SettingType TypeInt{kindName(SettingKind::Int)};
inline const SettingType TypeBool{kindName(SettingKind::Bool)};
inline const SettingType TypeColor{kindName(SettingKind::Color)};
inline const SettingType TypeChoice{kindName(SettingKind::Choice)};
inline const SettingType TypeKey{kindName(SettingKind::Key)};

// The kind a type names (exactly, case-sensitive); nothing for any other text.
std::optional<SettingKind> kindOf(std::string_view type);

// True when rows, a table of per-kind rows (each with a field kind), holds one row per kind in
// the enum's order, so that a kind's row is rows[kind].
template <typename Row, std::size_t N>
constexpr bool oneRowPerKind(const Row (&rows)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(rows[i].kind) != i) return false;
  }
  return N == settingKindCount;
}
// The row of rows for the kind type names; null for a text that names no kind.
template <typename Row, std::size_t N>
const Row* rowOfType(const Row (&rows)[N], std::string_view type) {
  static_assert(N == settingKindCount);
  const std::optional<SettingKind> k = kindOf(type);
  return k ? &rows[static_cast<std::size_t>(*k)] : nullptr;
}

// A typed setting value. Fields the type does not use are zero.
struct Value {
  SettingType Type{};
  double Num = 0;            // "number"; "int" (always a whole number)
  bool Bool = false;         // "bool"
  std::uint32_t Colour = 0;  // "color": 0x00RRGGBB, no alpha
  std::string Choice{};      // "choice"; "key" (a lower-case key name)

  // The value's text: "number" with three decimals ("1.500"), "int" as a decimal integer,
  // "bool" as true or false, "color" as six upper-case hex digits ("FF8800"), "choice" and
  // "key" as they stand; empty for any other type.
  std::string String() const;

  bool operator==(const Value&) const = default;
};

// An "int" value.
Value IntValue(std::int64_t v);
// A "color" value from a packed 0xRRGGBBAA colour: the alpha byte is dropped.
Value ColourValue(std::uint32_t packed);

// One declared setting.
struct Setting {
  std::string ID;     // unique within the plugin, never empty
  std::string Label;  // display name; nothing in this program reads it
  SettingType Type;
  Value Default;        // used when nothing else is known
  double Min = 0;       // the range of "number" and "int", used only when Min < Max (so a NaN
  double Max = 0;       // bound means no range)
  std::string Format;   // display format; nothing in this program reads it
  std::vector<std::string> Choices;  // the allowed values of "choice"

  // Reads a value text for this setting. Surrounding ASCII white space is ignored; error
  // messages quote the trimmed text. "number" and "int" are clamped into the range; "int"
  // rounds half away from zero and saturates at the ends of the 64-bit range. On error the
  // value is empty. Never touches a store.
  std::pair<Value, base::MaybeError> parse(std::string_view raw) const;
};

class settingsStore {
 public:
  // Replaces the declarations (in manifest order) and moves the values over: a value of the
  // same id and type is kept as it is (not checked again against a changed range or choice
  // list); otherwise a text kept for the id is parsed (taken out of the text part on success);
  // otherwise the default. Values of ids no longer declared move into the text part as their
  // String. Of two declarations with one id the first counts.
  void declare(std::vector<Setting> decls);
  // The current value of a declared setting.
  std::pair<Value, bool> get(const std::string& id) const;
  // Stores v for id as given, unchecked. An id that is not declared (a declaration may have
  // changed since the caller looked) keeps v's String in the text part instead.
  void set(const std::string& id, const Value& v);
  // The first declaration with that id.
  std::pair<Setting, bool> decl(const std::string& id) const;
  // A copy of the declarations, in manifest order.
  std::vector<Setting> declarations() const;
  // Applies a settings-file section: each key "set." + id, in ascending byte order of the keys,
  // is parsed with id's declaration and stored, or kept untrimmed as text when id has no
  // declaration; other keys are skipped. Returns one problem text per value that did not parse
  // ("%q: %v" with the id and the error), in key order.
  std::vector<std::string> apply(const std::map<std::string, std::string>& section);

 private:
  const Setting* declLocked(const std::string& id) const;

  mutable std::shared_mutex mu;
  std::vector<Setting> decls;
  std::map<std::string, Value> values;        // a value for every declared id, only for those
  std::map<std::string, std::string> unknown;  // texts for ids with no declaration
};

// A store with no declarations and no values.
std::shared_ptr<settingsStore> newSettingsStore();

// Reads text as a decimal number: an optional sign, digits with an optional "." and fraction (at
// least one digit in all), an optional exponent ("e" or "E", optional sign, digits), and nothing
// else. A value beyond the double range is refused; one too small for it reads as zero.
std::pair<double, bool> readDecimal(std::string_view text);

}  // namespace skylark::plugin
