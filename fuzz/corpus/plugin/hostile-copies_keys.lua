log('before')
local k = string.rep('k', 1048576)
local keys = {} for i = 1, 300 do keys[i] = k end
plugin = {keys = keys}
function on_tick() draw.circle(1, 2, 3) end
