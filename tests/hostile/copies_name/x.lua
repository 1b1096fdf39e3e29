log('before')
local n = string.rep('n', 524288)
plugin = {name = n .. n}  -- 1 MiB
function on_tick() draw.circle(1, 2, 3) end
