-- A few host calls a tick among plain Lua work: the player's life, a HUD line, lines drawn.
function on_tick()
  local pct = player.life_pct()
  local s = 0
  for i = 1, 20000 do s = s + (i % 13) * pct end
  hud.print("life %d", pct)
  for i = 1, 40 do draw.line(i, i, i + 10, i + 10) end
  if s ~= 11998500 then error("api: got " .. s) end
end
