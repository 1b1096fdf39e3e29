-- larkbench --virtual-time --ticks 4 --scenario examples/scenarios/hello.lua examples/plugins/hello.lua
--
-- Hello's map ring needs the map open and the position readable. Flags set each for the whole
-- run; here the life falls, the map closes, and the position is lost, one tick at a time.

function on_tick(t, world)
  if t == 2 then
    world.set{ life = 60, x = 1200 }     -- the readout follows the life, the ring the player
  elseif t == 3 then
    world.set{ map = false }             -- the map closed: no ring
  elseif t == 4 then
    world.set{ map = true, pos_unreadable = true } -- open again, but the position is unreadable
  end
end
