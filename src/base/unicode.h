// Texts as sequences of Unicode code points: simple lower-casing, simple case folding and a cut
// that never splits a character. A byte that does not start valid UTF-8 counts as one character
// of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace skylark::base {

// s with every code point lower-cased by its simple mapping; bytes that are not valid UTF-8 are
// kept as they are.
std::string LowerText(std::string_view s);
// a and b are equal under Unicode's simple case folding, code point by code point; bytes that
// are not valid UTF-8 equal only themselves.
bool EqualFold(std::string_view a, std::string_view b);
// s with every byte that does not start valid UTF-8 (and every NUL) replaced by U+FFFD, the
// replacement character, so that a consumer that takes only valid text without NULs can take it.
std::string ReplaceNonText(std::string_view s);
// The first max bytes of s at most, cut back to the start of a code point.
std::string_view CutAtCodePoint(std::string_view s, std::size_t max);
// s without leading and trailing white space: the ASCII blanks and controls \t to \r, NEL, and
// every Unicode space, line and paragraph separator (no-break space included). A byte that does
// not start valid UTF-8 is a character that is not white space.
std::string_view TrimUnicodeSpace(std::string_view s);
// s is well-formed UTF-8 throughout: no stray continuation byte, no truncated sequence, no
// overlong form, no surrogate, nothing above U+10FFFF.
bool ValidUTF8(std::string_view s);

}  // namespace skylark::base
