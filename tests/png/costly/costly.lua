-- A tick that costs more than a picture affords: 20 outlines of a star whose 256 spikes reach
-- 100000 pixels off the screen, a fan of 1000 lines 100 pixels wide dashed a pixel long, and
-- after them cheap ops that must all be painted: white squares down the right side, and texts
-- running off the left and the top edge, whose glyphs there must still show.
plugin = { name = "Costly" }
local star = {}
for i = 0, 511 do
  local a = 2 * math.pi * i / 512
  local r = (i % 2 == 0) and 100000 or 50
  star[#star + 1] = 1280 + r * math.cos(a)
  star[#star + 1] = 800 + r * math.sin(a)
end
function on_tick()
  for i = 1, 20 do draw.poly(star, "FF000018", 1) end
  for i = 1, 1000 do
    local a = math.pi * i / 1000
    local dx, dy = 3000 * math.cos(a), 3000 * math.sin(a)
    draw.line(1280 - dx, 800 - dy, 1280 + dx, 800 + dy, "0000FF08", 100, 1)
  end
  for i = 0, 9 do draw.rect_filled(2400, 100 + i * 140, 60, 60, "FFFFFFFF") end
  draw.text(-40, 400, "MMMM", "00FF00FF", 80)
  draw.text(600, -60, "MMMM", "00FF00FF", 80)
end
