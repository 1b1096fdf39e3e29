log('before')
-- The outline of a star of 512 points whose spikes reach 100000 pixels off the screen, drawn
-- 300 times in one tick: every spike crosses the picture, so cairo's work is in what shows.
local pts = {}
for i = 0, 511 do
  local a = 2 * math.pi * i / 512
  local r = (i % 2 == 0) and 100000 or 50
  pts[#pts + 1] = 1280 + r * math.cos(a)
  pts[#pts + 1] = 800 + r * math.sin(a)
end
function on_tick()
  for i = 1, 300 do draw.poly(pts, "FFFFFF20", 1) end
end
