function on_tick()
  draw.line(0 / 0, 0, 1, 1)        -- dropped and counted
  draw.line(1e9, -1e9, 1, 1)       -- clamped
  draw.poly({0, 0, 10})            -- 3 numbers: dropped
  draw.poly({0, 0, 10, 0, 5})      -- 5 numbers: dropped
  local big = {}
  for i = 1, 1026 do big[i] = i end
  draw.poly(big)                   -- 513 points: dropped, not cut
  big[1025] = nil
  big[1026] = nil
  draw.poly(big)                   -- 512 points: kept
  draw.circle(1, 1, -5, nil, -1)   -- radius and thickness become 0
  hud.pad(-7)
  hud.print("pad")
  draw.text(0, 0, string.rep("x", 300), nil, 1000, string.rep("a", 17))
  draw.text(0, 0, "size", nil, -1000, string.rep("a", 16))
  draw.arrow(0, 0, 1, 1, nil, nil, nil, -3)
  for i = 1, 2000 do draw.circle(i, i, 1) end  -- the last 12 overflow
end
