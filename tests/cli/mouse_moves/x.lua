plugin = {name = "Aim", mouse = true}
local n = 0
function on_tick()
  n = n + 1
  draw.text(0, 0, "move " .. tostring(mouse.move(10.9, 20.2)))
  if n == 1 then
    draw.text(0, 0, "click " .. tostring(mouse.click(1, 2, "RIGHT")))
    local ok, why = mouse.click(1, 2, "back")
    draw.text(0, 0, "back " .. tostring(ok) .. " " .. why)
    local fine, err = pcall(mouse.move, 0/0, 0)
    draw.text(0, 0, "nan " .. tostring(fine) .. " " .. err)
  end
end
