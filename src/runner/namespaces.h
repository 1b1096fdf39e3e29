// The runner's short names for the modules it drives.
#pragma once



namespace skylark {
namespace base {}
namespace game {}
namespace draw {}
namespace entrules {}
namespace events {}
namespace plugin {}
namespace poikind {}
namespace render {}
namespace sandbox {}
namespace terrainfix {}
}  // namespace skylark

namespace larkbench {
namespace base = skylark::base;
namespace game = skylark::game;
namespace draw = skylark::draw;
namespace entrules = skylark::entrules;
namespace events = skylark::events;
namespace plugin = skylark::plugin;
namespace poikind = skylark::poikind;
namespace render = skylark::render;
namespace sandbox = skylark::sandbox;
namespace terrainfix = skylark::terrainfix;
}  // namespace larkbench
