// Reading a rule file's JSON into plain rule records, before any template is compiled. Internal
// to the entity rules.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace skylark::entrules {

// One rule object as written; fields absent from the file keep their defaults.
struct rawRule {
  std::string name;
  std::vector<std::string> templates;
  bool ignore = false;
  std::string note;
};

// The rule objects of a rule file in order, or the reason the file cannot be read: not JSON
// (the decoder's reason), not UTF-8, a top level that is not an object, "rules" that is not a
// list, a rule that is not an object, or a rule field of the wrong type. Keys are matched
// without regard to ASCII case, and of two keys naming the same field the later one in the file
// wins. A syntax fault anywhere takes precedence over a type fault.
std::pair<std::vector<rawRule>, base::MaybeError> readRuleFile(std::string_view text);

}  // namespace skylark::entrules
