function on_tick(t, world)
  if t == 2 then world.set{hit_every = 1.5} end
end
