-- Map Packs: rings the packs of monsters on the in-game map, dots the landmarks in the colour of
-- their kind and draws the routes to them. A tutorial in world-space drawing (the map table) and
-- in the pack, landmark and route records.
--
-- On the map, positions are world units but most sizes are pixels: map.circle's radius, every
-- thickness, a text's size and an arrow's head. A ring whose size is in world units is a
-- map.ground_circle, and map.rect's width and height are world units too.
--
-- Try its branches:
--   larkbench --entities --ticks 1 examples/plugins/map_packs.lua    packs, landmarks, routes
--   larkbench --entities --map=false --ticks 1 ...                  the map is closed
--   larkbench --ticks 1 ...                                         no entities: the routes' note
plugin = { name = "Map Packs", version = "1.0" }

-- Monsters within this many world units of each other (in a chain) form one pack.
local PACK_RADIUS = 400

-- A colour per landmark kind (an entity's poi_kind, a route's kind).
local KIND_COLOUR = {
  travel = "cyan", chests = "yellow", encounters = "purple", quest = "orange", utility = "grey",
}

function on_tick()
  -- Map drawing is kept whether or not the map is shown, but there is no point in it while the
  -- map is closed. map.visible() is read once a tick, from the game's snapshot.
  if not map.visible() then return end

  -- Packs: one record per pack, nearest first. Ring each around its members' extent; a pack
  -- with a rare or unique in it is red, and its label says how many and whether one is named.
  local packs, packsOK = entities.packs(PACK_RADIUS)
  if packsOK then
    for _, k in ipairs(packs) do
      local r = math.max(k.max_x - k.min_x, k.max_y - k.min_y) / 2 + 60
      local strong = k.rarest == "rare" or k.rarest == "unique"
      local colour = strong and "red" or "white"
      map.ground_circle(k.x, k.y, r, colour, 2) -- r in world units
      map.text(k.x, k.y - r - 20, string.format("%d%s", k.count, k.named and " (named)" or ""),
               colour, 14, "center")
    end
  end

  -- Landmarks: entity records whose poi_kind says what they are. The map-layout ones have an
  -- approximate position and a name worth showing.
  local marks = entities.landmarks()
  for _, e in ipairs(marks) do
    local colour = KIND_COLOUR[e.poi_kind] or "white"
    map.circle_filled(e.x, e.y, 6, colour) -- a dot of 6 pixels, whatever the map's zoom
    if e.approximate then map.text(e.x, e.y + 100, e.name, colour, 12, "center") end
  end

  -- Routes: polylines in world coordinates, ending at their target. A route is an open line, one
  -- map.line per leg: map.poly would close it, joining the destination back to the start.
  if routes.available() then
    for _, r in ipairs(routes.all()) do
      local colour = KIND_COLOUR[r.kind] or "white"
      local p = r.points
      for i = 1, #p - 3, 2 do
        map.line(p[i], p[i + 1], p[i + 2], p[i + 3], colour, 2)
      end
      map.text(r.target_x, r.target_y - 50, string.format("%s %.0f", r.kind, r.length), colour, 12,
               "center")
    end
  else
    hud.print("routes: %s", routes.status())
  end
end
