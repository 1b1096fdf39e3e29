log('before')
-- 64 KiB keys, a thousand times the 64 bytes the host keeps of a key (a larger text costs the top
-- level a hash of every byte, which a slow or loaded machine could stretch past its budget)
local k = string.rep('k', 65536)
local keys = {} for i = 1, 300 do keys[i] = k end
plugin = {keys = keys}
function on_tick() draw.circle(1, 2, 3) end
