-- Draws a green square that moves 200 pixels right each tick, over the spot where its companion
-- c.lua draws a red one.
plugin = { name = "Ticks" }
local tick = 0
function on_tick()
  tick = tick + 1
  draw.rect_filled(tick * 200, 100, 100, 100, "00FF00FF")
end
