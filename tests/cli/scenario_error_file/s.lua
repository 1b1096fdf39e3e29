function on_tick(t, world)
  if t == 2 then world.host.disable("missing.lua") end
end
