-- Game time is virtual, but the hook deadline is not: a loop is still stopped at its real 50 ms.
function on_tick()
  while true do end
end
