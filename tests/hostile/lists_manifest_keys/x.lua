log('before')
-- 20000 false, entries that name no key, then 'w'. A list of a million is no harder for the
-- host, but building one costs the top level most of its 50 ms budget, and a slow machine all
-- of it.
local t = {}
for i = 1, 20000 do t[i] = false end
t[20001] = 'w'
plugin = {keys = t, override = {keys = t}}
function on_tick() draw.circle(1, 2, 3) end
