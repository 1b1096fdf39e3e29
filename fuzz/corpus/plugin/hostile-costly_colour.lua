log('before')
local colour = string.rep('x', 1048576)
function on_tick() for i = 1, 1e9 do pcall(draw.line, 0, 0, 1, 1, colour) end end
