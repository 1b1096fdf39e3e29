log('before')
-- 1 MiB, 256 times what the host copies of an error, made on the first tick: a few
-- milliseconds of work, which a slow or loaded machine could stretch past the top level's budget
-- (a 16 MiB message would cost more than a tick to build, and its position prefix alone would
-- take the state past its memory limit)
local s
function on_tick() s = s or string.rep("x", 1048576) error(s) end
