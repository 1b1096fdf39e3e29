-- The event history as the tick's plugin sees it.
function on_tick()
  local kinds = {}
  for _, e in ipairs(events.recent(6)) do kinds[#kinds + 1] = e.kind end
  local t = events.tally()
  hud.print("area %s: %d zone(s), appeared %d (zone %d), newest: %s", game.area_id(),
    #events.zones(), t.appeared, t.appeared_zone, table.concat(kinds, ","))
end
