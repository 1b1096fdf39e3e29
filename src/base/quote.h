// Quoting of texts for display (%q): the text in double quotes with backslash escapes for the
// double quote and the backslash; \a \b \f \n \r \t \v for those controls; \x and two hex
// digits for other control characters, DEL and bytes that are not valid UTF-8; \u and four hex
// digits (\U and eight above U+FFFF) for other non-printable characters; printable non-ASCII
// characters unchanged.
#pragma once

#include <string>
#include <string_view>

namespace skylark::base {

std::string Quote(std::string_view text);

// Appends the quoted form of `text` to `out`.
void AppendQuoted(std::string& out, std::string_view text);

}  // namespace skylark::base
