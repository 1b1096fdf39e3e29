-- Declares no mouse capability: refused even with the permission granted.
local done = false
function on_tick()
  if not done then mouse.move(1, 1) end
  done = true
end
