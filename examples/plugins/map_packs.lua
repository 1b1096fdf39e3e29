-- Map Packs: rings the packs of monsters on the in-game map, dots the landmarks in the colour of
-- their kind and draws the routes to them. A tutorial in world-space drawing (the map table) and
-- in the pack, landmark and route records.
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
      map.circle(k.x, k.y, r, colour, 2)
      map.text(k.x, k.y - r - 20, string.format("%d%s", k.count, k.named and " (named)" or ""),
               colour, 14, "center")
    end
  end

  -- Landmarks: entity records whose poi_kind says what they are. The map-layout ones have an
  -- approximate position and a name worth showing.
  local marks = entities.landmarks()
  for _, e in ipairs(marks) do
    local colour = KIND_COLOUR[e.poi_kind] or "white"
    map.circle_filled(e.x, e.y, 30, colour)
    if e.approximate then map.text(e.x, e.y + 40, e.name, colour, 12, "center") end
  end

  -- Routes: polylines in world coordinates, ending at their target.
  if routes.available() then
    for _, r in ipairs(routes.all()) do
      local colour = KIND_COLOUR[r.kind] or "white"
      map.poly(r.points, colour, 2)
      map.text(r.target_x, r.target_y - 50, string.format("%s %.0f", r.kind, r.length), colour, 12,
               "center")
    end
  else
    hud.print("routes: %s", routes.status())
  end
end
