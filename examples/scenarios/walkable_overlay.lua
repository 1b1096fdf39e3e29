-- larkbench --virtual-time --terrain town --x 1636 --y 2549 --ticks 5 --scenario examples/scenarios/walkable_overlay.lua examples/plugins/walkable_overlay.lua
--
-- The Walkable Overlay while the player walks: the patch of cells follows the player across the
-- town's grid, the position is lost for a tick, the map closes, and a portal leads to a zone
-- with no grid. --x and --y alone keep the player on one cell.

function on_tick(t, world)
  if t == 2 then
    world.set{ x = 1700, y = 2549 }    -- six cells east
  elseif t == 3 then
    world.set{ pos_unreadable = true } -- the position cannot be read
  elseif t == 4 then
    -- Readable again, but the map is closed: the count stays, the outlines go.
    world.set{ pos_unreadable = false, map = false }
  elseif t == 5 then
    world.zone()                       -- a portal...
    world.set{ terrain = "" }          -- ...to a zone without a walkability grid
  end
end
