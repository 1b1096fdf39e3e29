-- More than one zone change: --zone-at's portal is the first, each world.zone() the next.
function on_tick(t, world)
  if t == 5 then world.zone() end
  if t == 9 then world.zone(); world.set{terrain = "large"} end -- a new zone, a new grid
end
