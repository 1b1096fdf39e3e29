// Which plugin file the host's messages on this thread are about, for Options.LogAbout.
#pragma once

#include <string>

namespace skylark::plugin {

// While one lives, the host's messages on this thread are about the plugin file it names: the
// file Options.LogAbout receives. Scopes nest, and the innermost names the plugin. The file is
// referred to, not copied: it must outlive the scope.
class logAbout {
 public:
  explicit logAbout(const std::string& file);
  ~logAbout();
  logAbout(const logAbout&) = delete;
  logAbout& operator=(const logAbout&) = delete;

  // The file the innermost scope of this thread names; empty outside every scope.
  static const std::string& current();

 private:
  const std::string* prev;
};

}  // namespace skylark::plugin
