-- Every grant revoked while in use, and the keys given back: a revocation releases what the
-- plugin holds and ends its session.
function on_tick(t, world)
  if t == 1 then world.press("f9") end
  if t == 3 then world.host.grant{override = false} end
  if t == 4 then world.host.grant{keys = false, mouse = false} end
  if t == 6 then world.host.grant{keys = true} end
end
