function on_tick() end
function on_unload() print("on_unload ran") end
