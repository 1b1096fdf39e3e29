-- The input devices going away during a session, a device that fails every send, and the
-- devices back.
function on_tick(t, world)
  if t == 1 then world.press("f9") end
  if t == 2 then world.host.sink("absent") end
  if t == 4 then world.host.sink("failing") end
  if t == 6 then world.host.sink("ok") end
end
