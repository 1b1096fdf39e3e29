-- One op of every kind in every space, each in a cell of its own: a row per space (screen, map,
-- tactical view, camera), a column per kind. Run with --tac --entities so that every view
-- projects. The world positions are the stub views' inverses of the pixels each shape is meant
-- for, so the picture test can check pixels at known places.
plugin = { name = "Every kind" }

local colours = { "FF4040FF", "40FF40FF", "4080FFFF", "FFFF40FF" }

-- Pixel to world for the map, the tactical view and the camera (at height z), around the
-- player at 1000, 1000.
local function M(px, py) return (px - 1280) * 10 + 1000, (py - 720) * 10 + 1000 end
local function T(px, py) return (px - 1280) * 10 + 1000, (py - 800) * 10 + 1000 end
local function C(px, py, z) return (px - 1280) * 5 + 1000, (py - 800 + 0.1 * z) * 5 + 1000 end

local function cell(col, row) return 80 + col * 200, 80 + row * 380 end

-- The shapes of a 2D space: t maps a pixel to the space's coordinates, k is its pixels per
-- coordinate unit.
local function flat(tbl, row, t, k)
  local c = colours[row + 1]
  local P = t
  local function pts(list)
    local out = {}
    for i = 1, #list, 2 do
      local a, b = t(list[i], list[i + 1])
      out[#out + 1] = a
      out[#out + 1] = b
    end
    return out
  end
  local ox, oy = cell(0, row); local x, y = P(ox, oy)
  tbl.text(x, y, "MM", c, 40)
  ox, oy = cell(1, row)
  local x1, y1 = P(ox, oy + 100); local x2, y2 = P(ox + 160, oy + 160)
  tbl.line(x1, y1, x2, y2, c, 6)
  ox, oy = cell(2, row)
  x1, y1 = P(ox, oy + 100); x2, y2 = P(ox + 160, oy + 100)
  tbl.arrow(x1, y1, x2, y2, c, 4, 40)
  ox, oy = cell(3, row); x, y = P(ox, oy + 100)
  tbl.rect(x, y, 160 / k, 120 / k, c, 6, 20)
  if tbl.rect_filled then
    ox, oy = cell(4, row); x, y = P(ox, oy + 100)
    tbl.rect_filled(x, y, 160 / k, 120 / k, c)
  end
  ox, oy = cell(5, row); x, y = P(ox + 80, oy + 160)
  tbl.circle(x, y, 60, c, 6)
  ox, oy = cell(6, row); x, y = P(ox + 80, oy + 160)
  tbl.circle_filled(x, y, 50, c)
  ox, oy = cell(7, row)
  tbl.poly(pts({ ox, oy + 220, ox + 160, oy + 220, ox + 80, oy + 100 }), c, 6)
  ox, oy = cell(8, row)
  tbl.poly_filled(pts({ ox, oy + 220, ox + 160, oy + 220, ox + 80, oy + 100 }), c)
  if tbl.ground_circle then
    ox, oy = cell(9, row); x, y = P(ox + 80, oy + 160)
    tbl.ground_circle(x, y, 60 / k, c, 6)
    ox, oy = cell(10, row); x, y = P(ox + 80, oy + 160)
    tbl.ground_circle_filled(x, y, 50 / k, c)
  end
end

local function cam(row)
  local c = colours[row + 1]
  local z = 100
  local function P(x, y) return C(x, y, z) end
  local function pts(list)
    local out = {}
    for i = 1, #list, 2 do
      local a, b = P(list[i], list[i + 1])
      out[#out + 1] = a
      out[#out + 1] = b
    end
    return out
  end
  local ox, oy = cell(0, row); local x, y = P(ox - 10, oy - 10)
  camera.text(x, y, z, "MM", c, 40, 10, 10)
  ox, oy = cell(1, row)
  local x1, y1 = P(ox, oy + 100); local x2, y2 = C(ox + 160, oy + 160, 0)
  camera.line(x1, y1, z, x2, y2, 0, c, 6)
  ox, oy = cell(2, row)
  x1, y1 = P(ox, oy + 100); x2, y2 = P(ox + 160, oy + 100)
  camera.arrow(x1, y1, z, x2, y2, z, c, 4, 40)
  ox, oy = cell(3, row); x, y = P(ox + 80, oy + 160)
  camera.rect(x, y, z, -80, -60, 160, 120, c, 6, 20)
  ox, oy = cell(4, row); x, y = P(ox + 80, oy + 160)
  camera.rect_filled(x, y, z, -80, -60, 160, 120, c)
  ox, oy = cell(5, row); x, y = P(ox + 80, oy + 160)
  camera.circle(x, y, z, 60, c, 6)
  ox, oy = cell(6, row); x, y = P(ox + 80, oy + 160)
  camera.circle_filled(x, y, z, 50, c)
  ox, oy = cell(7, row)
  camera.poly(pts({ ox, oy + 220, ox + 160, oy + 220, ox + 80, oy + 100 }), z, c, 6)
  ox, oy = cell(8, row)
  camera.poly_filled(pts({ ox, oy + 220, ox + 160, oy + 220, ox + 80, oy + 100 }), z, c)
  ox, oy = cell(9, row); x, y = P(ox + 80, oy + 160)
  camera.ground_circle(x, y, z, 60 / 0.2, c, 6)
  ox, oy = cell(10, row); x, y = P(ox + 80, oy + 160)
  camera.ground_circle_filled(x, y, z, 50 / 0.2, c)
end

function on_tick()
  flat(draw, 0, function(x, y) return x, y end, 1)
  flat(map, 1, M, 0.1)
  flat(tac, 2, T, 0.1)
  cam(3)
  -- The screen's last cell: a dashed line and a half-transparent white rect.
  local ox, oy = cell(11, 0)
  draw.line(ox, oy + 50, ox + 160, oy + 50, "FFFFFFFF", 4, 20)
  draw.rect_filled(ox, oy + 100, 160, 120, "FFFFFF80")
  -- A plate behind centred text.
  draw.text(ox + 80, oy + 250, "MM", "000000FF", 30, "center", "FF8000FF")
  -- HUD lines: the top-left corner, and two stacked in the bottom-right one.
  hud.print("HUD top-left")
  hud.at("bottom-right")
  hud.color("FF0000FF")
  hud.print("first")
  hud.color("00FF00FF")
  hud.print("second")
end
