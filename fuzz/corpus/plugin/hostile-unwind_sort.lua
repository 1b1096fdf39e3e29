log('before')
local function cmp(a, b) table.sort({3, 2, 1}, cmp) return a < b end
function on_tick() table.sort({3, 2, 1}, cmp) end
