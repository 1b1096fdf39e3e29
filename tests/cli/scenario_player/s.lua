-- Hits, heals, a new maximum and a death. The probe taps 1 (its flask) below half life; the
-- scenario heals the player when that tap is sent, as the game would.
function on_tick(t, world)
  if t == 2 then world.player.hit(60) end
  if t == 4 then world.player.max(2000) end
  if t == 5 then world.player.hit(20) end
  if t == 6 then world.player.max(500) end
  if t == 7 then world.player.hit(100) end
  if t == 9 then world.player.heal(100) end
end
function on_input(attempt, world)
  if attempt.call == "keys.tap" and attempt.key == "1" and attempt.ok then world.player.heal(30) end
end
