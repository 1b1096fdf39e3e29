#include "inject/keys.h"

#include <algorithm>
#include <map>

namespace skylark::inject {

namespace {

struct code {
  const char* name;
  std::uint16_t value;
};

// The keys, by group: the digit row, letters, function keys, editing and modifiers, navigation.
constexpr code keyCodes[] = {
    {"1", 2},        {"2", 3},         {"3", 4},       {"4", 5},         {"5", 6},
    {"6", 7},        {"7", 8},         {"8", 9},       {"9", 10},        {"0", 11},
    {"minus", 12},   {"equal", 13},

    {"q", 16},       {"w", 17},        {"e", 18},      {"r", 19},        {"t", 20},
    {"y", 21},       {"u", 22},        {"i", 23},      {"o", 24},        {"p", 25},
    {"a", 30},       {"s", 31},        {"d", 32},      {"f", 33},        {"g", 34},
    {"h", 35},       {"j", 36},        {"k", 37},      {"l", 38},        {"z", 44},
    {"x", 45},       {"c", 46},        {"v", 47},      {"b", 48},        {"n", 49},
    {"m", 50},

    {"f1", 59},      {"f2", 60},       {"f3", 61},     {"f4", 62},       {"f5", 63},
    {"f6", 64},      {"f7", 65},       {"f8", 66},     {"f9", 67},       {"f10", 68},
    {"f11", 87},     {"f12", 88},

    {"esc", 1},      {"backspace", 14}, {"tab", 15},   {"enter", 28},    {"lctrl", 29},
    {"lshift", 42},  {"rshift", 54},   {"lalt", 56},   {"space", 57},    {"capslock", 58},
    {"rctrl", 97},   {"ralt", 100},

    {"home", 102},   {"up", 103},      {"pageup", 104}, {"left", 105},   {"right", 106},
    {"end", 107},    {"down", 108},    {"pagedown", 109}, {"insert", 110}, {"delete", 111},
};

constexpr code btnCodes[] = {{"left", 272}, {"right", 273}, {"middle", 274}};

using codeMap = std::map<std::string, std::uint16_t, std::less<>>;

template <std::size_t N>
codeMap mapOf(const code (&table)[N]) {
  codeMap out;
  for (const code& c : table) out.emplace(c.name, c.value);
  return out;
}

std::pair<std::uint16_t, bool> lookup(const codeMap& m, std::string_view name) {
  auto it = m.find(name);
  if (it == m.end()) return {0, false};
  return {it->second, true};
}

}  // namespace

std::pair<std::uint16_t, bool> KeyCode(std::string_view name) {
  static const codeMap keys = mapOf(keyCodes);
  return lookup(keys, name);
}

std::pair<std::uint16_t, bool> ButtonCode(std::string_view name) {
  static const codeMap buttons = mapOf(btnCodes);
  return lookup(buttons, name);
}

const std::vector<std::string>& KnownKeys() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const code& c : keyCodes) out.emplace_back(c.name);
    std::sort(out.begin(), out.end());
    return out;
  }();
  return names;
}

}  // namespace skylark::inject
