-- Life of every fixture monster under --damage.
function on_tick()
  local parts = {}
  for _, e in ipairs(entities.all()) do
    if e.is_monster then
      parts[#parts + 1] = string.format("%d:%s/%s%s", e.id, e.hp, e.hp_max, e.alive and "" or " dead")
    end
  end
  hud.print("%s", table.concat(parts, " "))
end
