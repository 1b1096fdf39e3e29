plugin = { name = "Target", settings = { { id = "size", label = "Size", type = "int", default = 18 } } }
function on_tick() hud.print("size %d", settings.size) end
