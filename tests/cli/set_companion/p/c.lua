plugin = { name = "Companion", settings = { { id = "size", label = "Size", type = "int", default = 1 } } }
function on_tick() log("companion size %d", settings.size) end
