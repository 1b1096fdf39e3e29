-- Values that are usable draw ops but hard on a painter: text that is not UTF-8 or holds NULs,
-- dashes of a thousandth of a pixel over long lines, the largest sizes, far-off points. The last
-- op, a white square, must still be painted.
plugin = { name = "Hostile" }
function on_tick()
  draw.text(100, 100, "bad \255\254 \0 nul \192\128 \237\160\128 end", "FFFFFFFF", 30)
  draw.text(100, 200, string.rep("\255", 256), "FFFFFFFF", 512, "right", "FF0000FF")
  draw.line(-100000, 500, 100000, 500, "FFFFFFFF", 100, 0.001)
  draw.arrow(-100000, 600, 100000, 600, "FFFFFFFF", 1, 20000, 0.001)
  draw.circle(1280, 800, 20000, "FFFFFFFF", 100)
  draw.rect(-100000, -100000, 200000, 200000, "FFFFFF10", 100, 100000)
  map.line(-100000, -100000, 100000, 100000, "FFFFFFFF", 3, 0.001)
  map.ground_circle(0, 0, 20000, "FFFFFFFF", 1)
  camera.ground_circle_filled(0, 0, 100000, 20000, "FFFFFF20")
  local pts = {}
  for i = 1, 512 do
    pts[#pts + 1] = (i % 2) * 100000 - 50000
    pts[#pts + 1] = i * 100
  end
  draw.poly(pts, "FFFFFF20", 100)
  draw.rect_filled(2400, 1400, 50, 50, "FFFFFFFF")
end
