log('before')
plugin = {override = {keys = {'w'}}}
-- 200000 false and then 'w', filled a slice a tick; then every tick asks for a session that
-- holds and suppresses that list. A list of millions is no harder for the host, but growing one
-- takes single steps longer than a tick, which a loaded machine would count as the attacker's
-- own errors.
local t, n = {}, 0
function on_tick()
  if n < 200000 then
    for i = 1, 20000 do t[n + 1] = false n = n + 1 end
    if n >= 200000 then t[n + 1] = 'w' end
    return
  end
  local ok, why = override.begin{suppress = t, hold = t, reason = 'slam'}
  hud.print(tostring(ok) .. ' ' .. tostring(why))
end
