log('before')
local piece = string.rep('y', 256)
function on_tick() local t = {} for i = 1, 400000 do t[i] = piece end local s = table.concat(t) end
