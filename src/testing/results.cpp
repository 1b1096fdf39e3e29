/*
 * Joins a test's describe names and its own name: with blanks in FullName ("bar inner draws"), and
 * after the file with dots in ClassName.
 */
#include "testing/results.h"

namespace larkbench::testing {

std::string FullName(const testResult& t) {
  std::string out;
  for (const std::string& d : t.path) out += d + " ";
  return out + t.name;
}

std::string ClassName(const fileResult& f, const testResult& t) {
  std::string out = f.file;
  for (const std::string& d : t.path) out += "." + d;
  return out;
}

}  // namespace larkbench::testing
