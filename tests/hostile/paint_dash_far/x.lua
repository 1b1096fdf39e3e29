log('before')
-- 200 lines 100 pixels wide through the screen's centre, reaching 100000 pixels off it both
-- ways, dashed a thousandth of a pixel long.
function on_tick()
  for i = 1, 200 do
    local k = (i - 100) * 1000
    draw.line(1280 - 98720, 800 - k, 1280 + 98720, 800 + k, "FFFFFF20", 100, 0.001)
  end
end
