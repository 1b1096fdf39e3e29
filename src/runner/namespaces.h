// The runner's short names for the modules it drives.
#pragma once



namespace skylark {
namespace base {}
namespace game {}
namespace draw {}
namespace events {}
namespace plugin {}
namespace terrainfix {}
}  // namespace skylark

namespace larkbench {
namespace base = skylark::base;
namespace game = skylark::game;
namespace draw = skylark::draw;
namespace events = skylark::events;
namespace plugin = skylark::plugin;
namespace terrainfix = skylark::terrainfix;
}  // namespace larkbench
