plugin = { name = "B" }
function on_tick() draw.text(0, 0, "from b") end
function on_unload() log("b unloads") end
