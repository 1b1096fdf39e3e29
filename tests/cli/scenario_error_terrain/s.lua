-- A fixture that does not load ends the run at the tick that named it.
function on_tick(t, world)
  if t == 2 then world.set{terrain = "nowhere.terrain.gz"} end
end
