log('before')
-- A 1 MiB colour text, made on the first tick: making it costs a few milliseconds, which a slow
-- or loaded machine could stretch past the top level's budget.
local colour
function on_tick()
  colour = colour or string.rep('x', 1048576)
  for i = 1, 1e9 do pcall(draw.line, 0, 0, 1, 1, colour) end
end
