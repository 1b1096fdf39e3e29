local n = 0
function on_load()
  draw.text(0, 0, "from on_load, never shown")
end
function on_tick()
  n = n + 1
  draw.text(n, n, "tick " .. n)
  if n == 2 then error("tick two fails") end
end
