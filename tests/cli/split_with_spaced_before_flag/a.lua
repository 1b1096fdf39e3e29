function on_tick() log("a ticks") end
