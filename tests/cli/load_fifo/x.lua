function on_tick() draw.text(10, 20, "still here") end
