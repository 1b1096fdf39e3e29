local n = 0
function on_tick()
  n = n + 1
  draw.text(10, 20, "tick " .. n)
  hud.print("steady")
end
