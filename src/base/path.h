// Slash-separated file paths as the command line and the plugin folder use them.
#pragma once

#include <string>
#include <string_view>

namespace skylark::base {

// The last element of a path. Trailing slashes do not count ("a/b/" gives "b"); a path of
// slashes only gives "/", and the empty path gives "".
std::string LastElement(std::string_view path);
// The path without its last element, in its shortest equivalent form: "." for a bare name, "/"
// for an element of the root.
std::string FolderOf(std::string_view path);

}  // namespace skylark::base
