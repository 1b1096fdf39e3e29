// Small text helpers shared across modules: ASCII white-space trimming, ASCII lower-casing, the
// part of a text after a separator and the joining of a list. Unicode-aware forms live with the one caller that
// needs each (colour texts trim Unicode white space; key names fold Unicode case).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skylark::base {

// s without leading and trailing ASCII white space (blank, \t, \n, \v, \f, \r).
std::string_view TrimSpace(std::string_view s);
// s with A to Z lower-cased; every other byte unchanged.
std::string LowerASCII(std::string_view s);
// The part of s after its last sep; all of s when it has none.
std::string_view AfterLast(std::string_view s, char sep);
// The items in order with sep between each two of them; empty for no items.
std::string Join(const std::vector<std::string>& items, std::string_view sep);

}  // namespace skylark::base
