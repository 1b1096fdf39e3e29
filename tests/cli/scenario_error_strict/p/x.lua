function on_tick() error("every tick fails") end
