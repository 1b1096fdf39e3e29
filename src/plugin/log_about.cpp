#include "plugin/log_about.h"

namespace skylark::plugin {

namespace {
// The file the innermost logAbout of this thread names. Per thread, because the live overlay
// may change a plugin's switches on one thread while a pass runs on another.
thread_local const std::string* aboutFile = nullptr;
const std::string noFile;
}  // namespace

logAbout::logAbout(const std::string& file) : prev(aboutFile) { aboutFile = &file; }
logAbout::~logAbout() { aboutFile = prev; }
const std::string& logAbout::current() { return aboutFile ? *aboutFile : noFile; }

}  // namespace skylark::plugin
