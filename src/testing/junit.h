// JUnit XML of a test run, as CI systems read it: a testsuites root with the run's totals, one
// testsuite per file (name: the file; tests, failures, errors, skipped, time), one testcase per
// test (name: its it name; classname: the file and its describe names; time), holding a
// failure element for a failed assertion, an error element for a test that raised or ran out of
// time (each with a message attribute and the detail as text) or an empty skipped element for a
// pending one. A file that did not load is a testsuite of one testcase named "(load)" holding
// the error. Times are in seconds with three decimals.
//
// Every text is escaped, so any name or message gives well-formed XML: the five markup
// characters become entities, line ends and tabs inside attributes become character
// references, and every character XML 1.0 does not allow (controls other than tab, line feed
// and carriage return, U+FFFE, U+FFFF) and every byte that is not UTF-8 become U+FFFD.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "testing/results.h"

namespace larkbench::testing {

std::string JUnitXML(const std::vector<fileResult>& files);

// text made safe for XML character data and attribute values alike.
std::string EscapeXML(std::string_view text);

// Writes text to path by writing path + ".tmp" and renaming it over path, so a reader never
// sees half a file. Returns why it could not, or "" when it did.
std::string WriteReplacing(const std::string& path, const std::string& text);

}  // namespace larkbench::testing
