function on_tick() draw.text(0, 0, "x") end
