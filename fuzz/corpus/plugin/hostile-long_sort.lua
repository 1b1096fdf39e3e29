log('before')
-- A million numbers, filled a slice a tick (within the budget), then sorted in one call.
local t, n = {}, 0
function on_tick()
  if n < 1000000 then
    for i = 1, 250000 do n = n + 1 t[n] = (n * 7919) % 1000003 end
    return
  end
  table.sort(t)
end
