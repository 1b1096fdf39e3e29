// The order in which the API families are installed into a new plugin state, as one table.
#pragma once

namespace skylark::plugin {

class Plugin;

// Installs the whole API into p's interpreter state, family by family in the fixed order. Runs
// before any of the plugin's own code.
void install(Plugin& p);

}  // namespace skylark::plugin
