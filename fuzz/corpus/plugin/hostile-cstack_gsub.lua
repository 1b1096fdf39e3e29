log('before')
local function f(s) return (s:gsub('.', f)) end
function on_tick() f('aa') end
