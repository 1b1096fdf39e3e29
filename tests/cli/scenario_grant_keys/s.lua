-- The key permission revoked while a session holds a key: the hold is released and the session
-- ends; a mouse revocation after it refuses the next move.
function on_tick(t, world)
  if t == 1 then world.press("f9") end
  if t == 2 then world.host.grant{keys = false} end
  if t == 3 then world.host.grant{mouse = false} end
end
