#include "base/path.h"

#include <filesystem>

#include "base/text.h"

namespace skylark::base {

std::string LastElement(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  return std::string(AfterLast(path, '/'));
}

std::string FolderOf(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  std::string dir = std::filesystem::path(path.substr(0, slash)).lexically_normal().string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir.empty() ? "." : dir;
}

}  // namespace skylark::base
