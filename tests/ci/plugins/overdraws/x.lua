function on_tick() for i = 1, 2001 do draw.text(i, i, "x") end end
