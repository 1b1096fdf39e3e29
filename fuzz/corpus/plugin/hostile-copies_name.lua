log('before')
local n = string.rep('n', 1048576)
plugin = {name = n .. n}  -- 2 MiB
function on_tick() draw.circle(1, 2, 3) end
