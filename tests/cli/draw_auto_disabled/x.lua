local n = 0
function on_tick()
  n = n + 1
  draw.circle(n, n, 1)
  if n > 1 then error("failing from tick 2") end
end
