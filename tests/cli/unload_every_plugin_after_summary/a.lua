plugin = { name = "A" }
function on_tick() draw.text(0, 0, "from a") end
function on_unload() log("a unloads") end
