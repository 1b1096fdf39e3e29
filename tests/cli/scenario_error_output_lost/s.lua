-- Under --quiet the world's lines still print: they are the cause of what follows.
function on_tick(t, world)
  if t == 2 then world.zone() end
  if t == 3 then error("the boss fight script broke") end
end
