local n = 0
function on_tick()
  n = n + 1
  if n == 2 then error("tick two") end
  draw.text(10, 20, "tick " .. n)
end
