local n = 0
function on_tick()
  n = n + 1
  if n == 3 then error("a different error") end
  error("boom")
end
