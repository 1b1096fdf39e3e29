function on_tick(t, world)
  if t == 2 then world.player.max(0) end
end
