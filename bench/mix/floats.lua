-- Float arithmetic on fields: 200 particles under gravity and drag, with their centre of mass.
local ps = {}
for i = 1, 200 do ps[i] = {x = i, y = 0, vx = 1.5, vy = i * 0.01} end
local function step(p, dt)
  p.vy = p.vy - 9.81 * dt
  p.vx = p.vx * (1 - 0.1 * dt)
  p.vy = p.vy * (1 - 0.1 * dt)
  p.x = p.x + p.vx * dt
  p.y = p.y + p.vy * dt
end
function on_tick()
  for i = 1, #ps do local p = ps[i] p.x, p.y, p.vx, p.vy = i, 0, 1.5, i * 0.01 end
  for s = 1, 100 do for i = 1, #ps do step(ps[i], 0.01) end end
  local cx, cy = 0, 0
  for i = 1, #ps do cx = cx + ps[i].x; cy = cy + ps[i].y end
  cx, cy = cx / #ps, cy / #ps
  if math.abs(cx - 101.9267) > 0.001 or math.abs(cy + 3.8338) > 0.001 then
    error(string.format("floats: got %.4f %.4f", cx, cy))
  end
end
