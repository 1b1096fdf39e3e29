function on_tick(t, world)
  if t == 2 then world.set{hit_evry = 2} end
end
