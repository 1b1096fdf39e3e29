// The record a worker process (larkbench test -j N) hands back to the parent: one fileResult as
// one line of JSON. Texts travel byte for byte: a text that is UTF-8 is a JSON string, any other
// becomes {"hex": "..."} with its bytes as lower-case hex pairs, so that a name or message that
// is not UTF-8 reports the same from a worker as in process.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "testing/results.h"

namespace larkbench::testing {

// One line of JSON, without the line end.
std::string EncodeRecord(const fileResult& f);

// The record text (a line end after it is allowed) as a fileResult; nullopt when it is not one,
// with why in *why.
std::optional<fileResult> DecodeRecord(std::string_view text, std::string* why);

}  // namespace larkbench::testing
