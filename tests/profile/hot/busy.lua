-- A companion that works far harder than the target, in Lua and in API calls alike.
function on_tick()
  local s = 0
  for i = 1, 600000 do s = s + i % 5 end
  for i = 1, 20000 do s = s + player.life_pct() end
end
