function on_tick() draw.text(10, 20, "fine") end
