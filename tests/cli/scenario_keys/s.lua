-- Presses are delivered in their tick only; a held key stays down until released. A press made
-- in on_input comes on the next tick.
function on_tick(t, world)
  if t == 2 then world.press("f9", "1"); world.hold("w") end
  if t == 3 then world.press("f9") end
  if t == 5 then world.release("w") end
  if t == 6 then world.player.hit(60) end -- the probe taps 1 below half life
end
function on_input(attempt, world)
  if attempt.key == "1" and attempt.ok then world.press("f9") end
end
