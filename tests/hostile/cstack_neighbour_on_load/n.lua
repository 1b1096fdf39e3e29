local function f(s) return (s:gsub('.', f)) end
function on_load() f('aa') end
