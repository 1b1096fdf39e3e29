-- Walkable Overlay: outlines, on the map, the cells around the player that cannot be walked on,
-- and says how many of them can. A tutorial in the terrain table: the zone's walkability grid,
-- grid cells against world units, and the player's cell.
--
-- The grid has one cell per 250/23 world units (about 10.87). player.grid() answers the
-- player's position in cells (not rounded); terrain.at(x, y) the cell's value, 1 to 5 being
-- walkable grades and 0 no ground at all.
--
-- Try its branches:
--   larkbench --terrain town --x 1636 --y 2549 --ticks 1 examples/plugins/walkable_overlay.lua
--   larkbench --ticks 1 ...                                       no grid for this zone
--   larkbench --terrain town --pos-unreadable --ticks 1 ...       the position cannot be read
plugin = { name = "Walkable Overlay", version = "1.0" }

local CELL = 250 / 23 -- world units per grid cell
local REACH = 2       -- cells on each side of the player's: a 5 by 5 patch

function on_tick()
  if not terrain.available() then
    hud.color("grey")
    hud.print("terrain: no grid for this zone")
    return
  end
  local gx, gy, posOK = player.grid()
  if not posOK then
    hud.color("grey")
    hud.print("terrain: the position cannot be read")
    return
  end

  local cx, cy = math.floor(gx), math.floor(gy)
  local walkable, total = 0, 0
  for dy = -REACH, REACH do
    for dx = -REACH, REACH do
      local x, y = cx + dx, cy + dy
      total = total + 1
      if terrain.walkable(x, y) then
        walkable = walkable + 1
      elseif map.visible() then
        -- The cell's corner in world units, and its size: one cell.
        map.rect(x * CELL, y * CELL, CELL, CELL, "FF3B30C0", 1)
      end
    end
  end
  hud.print("cell %d,%d (grade %d): %d of %d cells around it walkable", cx, cy, terrain.at(cx, cy),
            walkable, total)
end
