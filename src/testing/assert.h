// The `assert` global of test files, compiled into the program from assert.lua: a Lua chunk that,
// run in a test's own state before the test file, returns the table to set as the global (Lua's
// plain assert when called, luassert's forms as its fields: assert.equal, assert.are_not.same,
// assert.has_no.error...).
//
// A failed assertion raises a table with the fields
//   assertion = true
//   message   one line: the test file's "file:line: " of the call, then what was expected
//             ("Expected objects to be equal.") or the author's own message;
//   detail    the values involved, each as "(type) value", tables as sorted, bounded dumps;
//             "" when there is nothing to show.
// A form used wrongly, or a name that is no assertion, raises an ordinary error text instead.
#pragma once

#include <string_view>

namespace skylark::embedded {
// assert.lua, as compiled in.
std::string_view testAssert();
}  // namespace skylark::embedded
