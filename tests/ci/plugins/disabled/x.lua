function on_tick() error("always") end
