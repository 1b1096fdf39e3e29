function on_tick() log("b ticks") end
