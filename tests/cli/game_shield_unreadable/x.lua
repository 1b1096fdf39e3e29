function on_tick()
  for _, name in ipairs({"life", "mana", "shield"}) do
    local cur, max = player[name]()
    hud.print("%s %s/%s (%s%%)", name, cur, max, player[name .. "_pct"]())
  end
end
