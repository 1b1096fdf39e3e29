-- Runs after a.lua on tick 1, so the f9 press is gone and "1" is already claimed. It draws
-- one circle for every f9 press it sees.
plugin = {name = "Beta"}
local n, seen = 0, 0
function on_tick()
  n = n + 1
  if input.pressed("f9") then seen = seen + 1 end
  for i = 1, seen do draw.circle(1, 1, 1) end
  if n == 1 then
    local same = keys.tap("1")
    local other, why = keys.tap("2")
    log("tap 1 %s, tap 2 %s: %s", tostring(same), tostring(other), why)
  end
end
