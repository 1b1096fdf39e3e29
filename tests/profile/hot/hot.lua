-- One hot function and one cold one: hot does 50 times cold's work every tick.
plugin = {name = "Hot"}

local function hot()
  local s = 0
  for i = 1, 300000 do s = s + i % 7 end
  return s
end

local function cold()
  local s = 0
  for i = 1, 6000 do s = s + i % 7 end
  return s
end

function on_tick()
  hot()
  cold()
end
