log('before')
-- 300 choice settings of 300 choices, every choice one shared 1100-byte string.
local s = string.rep('c', 1100)
local choices = {} for i = 1, 300 do choices[i] = s end
local list = {} for i = 1, 300 do list[i] = {id = 'c' .. i, type = 'choice', choices = choices} end
plugin = {settings = list}
function on_tick() draw.circle(1, 2, 3) end
