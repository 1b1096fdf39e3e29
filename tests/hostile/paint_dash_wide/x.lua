log('before')
-- 2000 lines 100 pixels wide with dashes of 1 pixel, a fan through the screen's centre: every
-- dash is a piece of its own for cairo's stroker.
function on_tick()
  for i = 1, 2000 do
    local a = math.pi * i / 2000
    local dx, dy = 2000 * math.cos(a), 2000 * math.sin(a)
    draw.line(1280 - dx, 800 - dy, 1280 + dx, 800 + dy, "FFFFFF20", 100, 1)
  end
end
