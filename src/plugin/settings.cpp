/*
 * Turns setting texts into typed values and keeps one plugin's setting declarations and values.
 * Each kind's text form and parser sit in one table row, and Value::String and Setting::parse pick
 * the row by type name. settingsStore guards its declarations, current values and an unknown map
 * under one shared mutex; the unknown map holds texts for ids that are not declared right now.
 * declare carries values across a new declaration list, apply reads the "set." entries of a
 * section, and get and set work on one id.
 */
#include "plugin/settings.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <mutex>
#include <system_error>

#include "base/format.h"
#include "base/saturate.h"
#include "base/text.h"
#include "draw/colour.h"
#include "inject/keys.h"

namespace skylark::plugin {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The longest bool word ("false") and a bound above the longest key name: a longer text is
// refused without being lower-cased.
constexpr std::size_t longestBoolWord = 5;
constexpr std::size_t longestKeyName = 16;

}  // namespace

// Accepts an optional sign, digits, an optional fraction and an optional exponent, and returns the
// value with true when the whole text reads. "5." and ".5" read; "." and "e3" do not.
std::pair<double, bool> readDecimal(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t intStart = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  const std::size_t intEnd = i;
  std::size_t fracStart = i, fracEnd = i;
  if (i < s.size() && s[i] == '.') {
    fracStart = ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
    fracEnd = i;
  }
  // No digit before or after the point: "", "+" and "." are refused.
  if (intEnd == intStart && fracEnd == fracStart) return {0, false};
  long long exponent = 0;  // saturates far beyond any double's exponent
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
    const std::size_t expStart = i;
    for (; i < s.size() && isDigit(s[i]); ++i) {
      // Accumulation stops once the exponent passes a trillion, so it cannot overflow, yet it
      // stays far larger than any double exponent.
      if (exponent < 1'000'000'000'000LL) exponent = exponent * 10 + (s[i] - '0');
    }
    // An "e" with no digits after it, as in "1e" or "1e+", is refused.
    if (i == expStart) return {0, false};
    if (expNegative) exponent = -exponent;
  }
  // Any other character, inner spaces included, refuses the text; Setting::parse trims before
  // calling.
  if (i != s.size()) return {0, false};

  // The text is a decimal number through and through, so from_chars (which also reads inf,
  // nan and, in other modes, hex) reads exactly it. It takes no "+".
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  const char* last = s.data() + s.size();
  double v = 0;
  // The pointer skips a leading "+" only; at least one digit exists, so s[0] is in range.
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec == std::errc() && r.ptr == last) return {v, true};
  // Out of range is the only failure handled further; every other failure refuses the text.
  if (r.ec != std::errc::result_out_of_range) return {0, false};
  // Out of range is overflow or underflow; the decimal exponent of the leading significant
  // digit tells which (no double's magnitude lies between the two far enough to matter).
  long long lead = 0;
  // The exponent of the first nonzero digit: in "0.00012e-400" three fraction zeros are skipped,
  // so lead is -4 and lead plus exponent is -404, an underflow; in "123e400" lead is 2, giving
  // 402, an overflow.
  std::size_t k = intStart;
  while (k < intEnd && s[k] == '0') ++k;
  if (k < intEnd) {
    lead = static_cast<long long>(intEnd - k) - 1;
  } else {
    k = fracStart;
    while (k < fracEnd && s[k] == '0') ++k;
    lead = -static_cast<long long>(k - fracStart) - 1;
  }
  // Overflow is refused rather than read as infinity.
  if (lead + exponent > 0) return {0, false};
  // Underflow reads as zero and keeps the sign.
  return {negative ? -0.0 : 0.0, true};
}

Value IntValue(std::int64_t v) { return Value{.Type = TypeInt, .Num = static_cast<double>(v)}; }

// Drops the low 8 bits of packed; the value keeps the upper 24.
Value ColourValue(std::uint32_t packed) { return Value{.Type = TypeColor, .Colour = packed >> 8}; }

// The position of the name in settingKindNames is the SettingKind.
std::optional<SettingKind> kindOf(std::string_view type) {
  for (std::size_t i = 0; i < settingKindCount; ++i) {
    if (settingKindNames[i] == type) return static_cast<SettingKind>(i);
  }
  return std::nullopt;
}

namespace {

using parsed = std::pair<Value, base::MaybeError>;

parsed ok(Value v) { return {std::move(v), std::nullopt}; }

// "number" and "int": decimal notation, clamped into the range; "int" rounds half away from
// zero and saturates at the ends of the 64-bit range.
parsed parseNumber(const Setting& d, std::string_view t, bool whole) {
  auto [v, read] = readDecimal(t);
  if (!read) return {{}, base::MakeError("want a number, got %q", t)};
  // Bounds apply only when Min is below Max; with Min 0 and Max 10, "12" becomes 10, and equal
  // bounds leave any value as it is.
  if (d.Min < d.Max) v = std::clamp(v, d.Min, d.Max);
  if (whole) return ok(IntValue(base::SaturateRound<std::int64_t>(v)));
  return ok(Value{.Type = TypeNumber, .Num = v});
}

parsed parseBool(const Setting&, std::string_view t) {
  // At most six characters are lowered; since no accepted word is longer than five, a longer text
  // cannot match.
  const std::string w = base::LowerASCII(t.substr(0, longestBoolWord + 1));
  if (w == "1" || w == "on" || w == "yes" || w == "true") return ok(Value{.Type = TypeBool, .Bool = true});
  if (w == "0" || w == "no" || w == "off" || w == "false") return ok(Value{.Type = TypeBool, .Bool = false});
  return {{}, base::MakeError("want true or false, got %q", t)};
}

parsed parseColour(const Setting&, std::string_view t) {
  auto [c, err] = draw::ParseColour(t);
  if (err) return {{}, std::move(err)};
  return ok(ColourValue(c));
}

parsed parseChoice(const Setting& d, std::string_view t) {
  for (const std::string& c : d.Choices) {
    // The match is exact and case-sensitive against the declared choices.
    if (c == t) return ok(Value{.Type = TypeChoice, .Choice = c});
  }
  return {{}, base::MakeError("want one of %s, got %q", base::Join(d.Choices, ", "), t)};
}

parsed parseKey(const Setting&, std::string_view t) {
  // The name is lowered and kept only if inject::KeyCode knows it, so it is stored in lower case.
  if (t.size() <= longestKeyName) {
    std::string name = base::LowerASCII(t);
    if (inject::KeyCode(name).second) return ok(Value{.Type = TypeKey, .Choice = std::move(name)});
  }
  return {{}, base::MakeError("%q is not a key the virtual keyboard can press", t)};
}

std::string choiceText(const Value& v) { return v.Choice; }

// What a kind's values are as text and how a text becomes one, one row per kind in the enum's
// order.
struct kindRow {
  SettingKind kind;
  std::string (*text)(const Value&);
  parsed (*parse)(const Setting&, std::string_view trimmed);
};

// Int values print saturated to 64 bits; colours print as six upper-case hex digits of their low
// 24 bits.
constexpr kindRow kindRows[] = {
    {SettingKind::Number, [](const Value& v) { return base::Sprintf("%.3f", v.Num); },
     [](const Setting& d, std::string_view t) { return parseNumber(d, t, false); }},
    {SettingKind::Int,
     [](const Value& v) { return base::Sprintf("%d", base::Saturate<std::int64_t>(v.Num)); },
     [](const Setting& d, std::string_view t) { return parseNumber(d, t, true); }},
    {SettingKind::Bool, [](const Value& v) { return std::string(v.Bool ? "true" : "false"); },
     parseBool},
    {SettingKind::Color, [](const Value& v) { return base::Sprintf("%06X", v.Colour & 0xFFFFFFu); },
     parseColour},
    {SettingKind::Choice, choiceText, parseChoice},
    {SettingKind::Key, choiceText, parseKey},
};

static_assert(oneRowPerKind(kindRows), "kindRows holds one row per SettingKind, in order");

const kindRow* rowOf(std::string_view type) { return rowOfType(kindRows, type); }

}  // namespace

// A type with no row prints as an empty text.
std::string Value::String() const {
  const kindRow* row = rowOf(Type);
  return row ? row->text(*this) : std::string();
}

std::pair<Value, base::MaybeError> Setting::parse(std::string_view raw) const {
  const std::string_view t = base::TrimSpace(raw);
  const kindRow* row = rowOf(Type);
  if (!row) return {{}, base::MakeError("unknown setting type %q", Type)};
  return row->parse(*this, t);
}

std::shared_ptr<settingsStore> newSettingsStore() { return std::make_shared<settingsStore>(); }

// Replaces the declarations and rebuilds the values: a kept value, else a remembered text that
// parses, else the default.
void settingsStore::declare(std::vector<Setting> next) {
  std::unique_lock lock(mu);
  decls = std::move(next);
  std::map<std::string, Value> fresh;
  for (const Setting& d : decls) {
    if (fresh.count(d.ID)) continue;  // the first declaration of an id counts
    auto old = values.find(d.ID);
    // A value is carried over only when its type is unchanged; if the type changed, the remembered
    // text or the default takes its place.
    if (old != values.end() && old->second.Type == d.Type) {
      fresh.emplace(d.ID, old->second);
      continue;
    }
    auto text = unknown.find(d.ID);
    if (text != unknown.end()) {
      auto [v, err] = d.parse(text->second);
      // A text that fails to parse stays in unknown for a later declaration.
      if (!err) {
        fresh.emplace(d.ID, std::move(v));
        unknown.erase(text);
        continue;
      }
    }
    fresh.emplace(d.ID, d.Default);
  }
  // Values of ids no longer declared are kept as text, so a later declaration of the same id can
  // read them back.
  for (const auto& [id, v] : values) {
    if (!fresh.count(id)) unknown[id] = v.String();
  }
  values = std::move(fresh);
}

std::pair<Value, bool> settingsStore::get(const std::string& id) const {
  std::shared_lock lock(mu);
  auto it = values.find(id);
  if (it == values.end()) return {{}, false};
  return {it->second, true};
}

void settingsStore::set(const std::string& id, const Value& v) {
  std::unique_lock lock(mu);
  // An undeclared id keeps only the value's text form, which declare later parses.
  if (declLocked(id)) {
    values[id] = v;
  } else {
    unknown[id] = v.String();
  }
}

const Setting* settingsStore::declLocked(const std::string& id) const {
  for (const Setting& d : decls) {
    if (d.ID == id) return &d;
  }
  return nullptr;
}

std::pair<Setting, bool> settingsStore::decl(const std::string& id) const {
  std::shared_lock lock(mu);
  const Setting* d = declLocked(id);
  if (!d) return {{}, false};
  return {*d, true};
}

std::vector<Setting> settingsStore::declarations() const {
  std::shared_lock lock(mu);
  return decls;
}

std::vector<std::string> settingsStore::apply(const std::map<std::string, std::string>& section) {
  constexpr std::string_view prefix = "set.";
  std::vector<std::string> problems;
  std::unique_lock lock(mu);
  // A std::map of std::string already iterates its keys in ascending byte order.
  for (const auto& [key, text] : section) {
    if (!key.starts_with(prefix)) continue;
    const std::string id = key.substr(prefix.size());
    if (const Setting* d = declLocked(id)) {
      auto [v, err] = d->parse(text);
      // A text that fails leaves the current value in place and is reported as "id: error".
      if (err) {
        problems.push_back(base::Sprintf("%q: %v", id, *err));
      } else {
        values[id] = std::move(v);
      }
    } else {
      // Undeclared ids are kept verbatim until a declaration parses them.
      unknown[id] = text;
    }
  }
  return problems;
}

}  // namespace skylark::plugin
