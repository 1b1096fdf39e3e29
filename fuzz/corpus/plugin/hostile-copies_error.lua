log('before')
local s
-- 16 MiB, built on the first tick (a long top level would fail to load)
local function big() if not s then s = string.rep("x", 1048576) for i = 1, 4 do s = s .. s end end return s end
function on_tick() error(big()) end
