function on_load() log("hidden") end
function on_tick() error("still shown") end
