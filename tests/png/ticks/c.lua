-- The companion: a red square under the target's on every tick, and a blue one of its own.
plugin = { name = "Companion" }
local tick = 0
function on_tick()
  tick = tick + 1
  draw.rect_filled(tick * 200, 100, 100, 100, "FF0000FF")
  draw.rect_filled(tick * 200, 300, 100, 100, "0000FFFF")
end
