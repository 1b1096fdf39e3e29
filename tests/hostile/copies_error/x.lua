log('before')
-- 1 MiB, 256 times what the host copies of an error; made at the top level, where it costs a
-- few milliseconds (a 16 MiB message costs more than a tick to build, and its position prefix
-- alone would take the state past its memory limit)
local s = string.rep("x", 1048576)
function on_tick() error(s) end
