-- Ten drawing calls a tick, of most kinds and spaces, the same every run.
plugin = {name = "ten ops"}

local n = 0

function on_tick()
  n = n + 1
  draw.text(10, 20, "tick " .. n, "green", 18)
  draw.line(0, 0, 100 + n % 50, 50, "red", 2)
  draw.rect(5, 5, 200, 100, "#4C90D9", 1.5, 4)
  draw.rect_filled(300, 40, 60, 8, "FF950080")
  draw.circle(640, 360, 12 + n % 7, "white")
  draw.circle_filled(700, 300, 6)
  draw.arrow(0, 0, 30, 40, "yellow", 1, 10, 4)
  map.circle(1000, 1000, 12)
  camera.rect(1000, 1000, 0, 0, -40, 60, 8)
  hud.print("life %d%%", 95)
end
