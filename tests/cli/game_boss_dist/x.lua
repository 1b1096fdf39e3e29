function on_tick()
  local px, py = player.pos()
  local r = entities.nearest({min_rarity = "rare"})
  hud.print("player %s,%s; %s (%s, named=%s) at %s,%s dist %s", px, py, r.name, r.rarity,
    tostring(r.is_named), r.x, r.y, r.dist)
  local far = entities.nearest({min_rarity = "rare", max_dist = 499})
  hud.print("rare within 499: %s", tostring(far and far.id))
end
