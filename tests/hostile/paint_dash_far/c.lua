function on_tick() draw.circle(1, 2, 3) end
