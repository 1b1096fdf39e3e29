-- Calls and recursion: a recursive Fibonacci, and a binary tree of depth 10 built and summed by
-- recursive functions, each tick.
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local function tree(d) if d == 0 then return {v = 1} end return {l = tree(d - 1), r = tree(d - 1), v = d} end
local function sum(t) if not t.l then return t.v end return t.v + sum(t.l) + sum(t.r) end
function on_tick()
  local r = fib(20) + sum(tree(10))
  if r ~= 6765 + 3060 then error("calls: got " .. r) end
end
