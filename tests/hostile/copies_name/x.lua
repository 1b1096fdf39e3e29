log('before')
-- A 64 KiB name, 256 times what the host keeps of it (a larger text costs the top level a hash of
-- every byte, which a slow or loaded machine could stretch past its budget)
local n = string.rep('n', 32768)
plugin = {name = n .. n}
function on_tick() draw.circle(1, 2, 3) end
