-- The game losing focus during a session ends it.
function on_tick(t, world)
  if t == 1 then world.press("f9") end
  if t == 2 then world.set{focused = false} end
  if t == 3 then world.set{focused = true} end
end
