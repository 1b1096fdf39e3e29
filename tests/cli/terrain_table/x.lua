-- The town grid's size, the cells at its edges and beyond, and the corner of its first room
-- (the first walkable cell, row by row, is 67,158).
function on_tick()
  hud.print("available=%s size %s x %s ok=%s", tostring(terrain.available()), terrain.size())
  for _, c in ipairs({{0, 0}, {759, 689}, {759.9, 689.9}, {760, 0}, {0, 690}, {-1, 0},
                      {0/0, 0}, {1e300, 0}, {-1e300, 5}, {66.99, 158}, {67, 158}, {67.99, 158.99},
                      {67, 157}, {69, 162}}) do
    hud.print("at(%s, %s) = %s walkable=%s", c[1], c[2], terrain.at(c[1], c[2]),
      tostring(terrain.walkable(c[1], c[2])))
  end
  local gx, gy = player.grid()
  hud.print("player's cell %s,%s holds %s", math.floor(gx), math.floor(gy), terrain.at(gx, gy))
end
