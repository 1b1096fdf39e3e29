function on_tick() error("companion fails") end
