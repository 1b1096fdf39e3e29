-- Seventy portals, one every third tick: the feed keeps the newest 64 zones.
function on_tick(t, world)
  if t % 3 == 1 and t < 210 then world.zone() end
end
