-- Rare Warning: names the nearest rare (or unique) monster under it, and while it casts, warns
-- in big letters how long until the cast lands and rings where it lands. A tutorial in the
-- entities table: a filtered nearest(), the 47-key entity record, and its cast window.
--
-- Try its branches:
--   larkbench --entities --ability-at 2 --anim-len 0.1 --ticks 4 examples/plugins/rare_warning.lua
--       tick 1 the label; ticks 2 and 3 the warning (the cast lasts two ticks); tick 4 the label
--   larkbench --entities --boss-dist 2000 --ticks 1 ...      the rare is out of reach
--   larkbench --ticks 1 ...                                  no entity list at all
plugin = { name = "Rare Warning", version = "1.0" }

-- The filter of entities.nearest: hostile, alive, rare or better, within 1500 world units.
local WANTED = { hostile = true, alive = true, min_rarity = "rare", max_dist = 1500 }

-- A monster's name for people: its own name when it has one, else the end of its path.
local function label(e)
  if e.name ~= "" then return e.name end
  return e.path:match("[^/]+$") or e.path
end

function on_tick()
  -- Without a readable entity list there is nothing to look at; entities.all() would be empty.
  if not entities.available() then
    hud.color("grey")
    hud.print("rare warning: no entity list")
    return
  end

  local rare = entities.nearest(WANTED)
  if not rare then return end -- nothing drawn: the tick shows "(drew nothing)"

  -- using_ability is true while it casts; the actor fields (animation, cast) are only meaningful
  -- when actor_ok says they were read. The cast ends when anim_elapsed reaches anim_len.
  if rare.actor_ok and rare.using_ability then
    local left = rare.anim_len - rare.anim_elapsed
    local skill = rare.cast_skill_live ~= "" and rare.cast_skill_live or rare.cast_skill
    draw.text(1280, 300, string.format("%s: %s in %.2f s", label(rare), skill, left), "red", 28,
              "center", "000000C0")
    if rare.cast_at_me then
      hud.color("red")
      hud.print("aimed at you: move!")
    end
    -- Where it lands, as a ring on the ground (camera space: world x, y and a height).
    if rare.cast_dest_ok then
      local r = rare.cast_radius_ok and rare.cast_radius or 30
      camera.ground_circle(rare.cast_dest_x, rare.cast_dest_y, rare.z, r, "FF3B30C0", 3)
    end
  else
    -- Not casting: a label floating 40 pixels above it.
    camera.text(rare.x, rare.y, rare.z, label(rare), "orange", 14, 0, -40, "center")
  end
end
