function on_tick(t, world)
  if t = 2 then end
end
