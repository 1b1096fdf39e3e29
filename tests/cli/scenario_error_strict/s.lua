function on_tick(t, world)
  if t == 3 then world.monsters.fixture(5) end
end
