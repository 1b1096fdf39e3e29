plugin = { name = "Golden" }
function on_tick(dt) hud.print("hello") end
