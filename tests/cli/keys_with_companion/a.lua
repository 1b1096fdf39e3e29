plugin = {name = "Alpha"}
local n = 0
function on_tick()
  n = n + 1
  draw.text(10, 10, "f9 " .. tostring(input.pressed("f9")))
  if n == 1 then draw.text(10, 30, "tap 1 " .. tostring(keys.tap("1"))) end
end
