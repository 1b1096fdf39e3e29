#include "plugin/api_settings.h"

namespace skylark::plugin {

// Declarations are not read yet: every plugin declares no settings.
std::vector<Setting> parseSettings(Host&, Plugin&, int) { return {}; }

}  // namespace skylark::plugin
