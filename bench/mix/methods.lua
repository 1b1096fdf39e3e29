-- Methods and closures: a small class with metatable methods, and counters made of closures.
local Vec = {}
Vec.__index = Vec
function Vec.new(x, y) return setmetatable({x = x, y = y}, Vec) end
function Vec:add(o) return Vec.new(self.x + o.x, self.y + o.y) end
function Vec:dot(o) return self.x * o.x + self.y * o.y end
local function counter() local n = 0 return function(k) n = n + k return n end end
function on_tick()
  local acc = Vec.new(0, 0)
  local step = Vec.new(1, 2)
  local c = counter()
  local last = 0
  for i = 1, 3000 do
    acc = acc:add(step)
    last = c(acc:dot(step) % 7)
  end
  if acc.x ~= 3000 or acc.y ~= 6000 or last ~= 9003 then
    error("methods: got " .. acc.x .. " " .. acc.y .. " " .. last)
  end
end
