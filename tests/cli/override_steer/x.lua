plugin = {name = "Steer", mouse = true, override = {keys = {"w"}}}
local n = 0
local function show(label, ok, why) draw.text(0, 0, label .. " " .. tostring(ok) .. " " .. tostring(why)) end
function on_tick()
  n = n + 1
  if n == 1 then
    show("hold", override.begin({ms = 2000, hold = {"w"}, reason = "aim"}))
    show("half", override.begin({ms = 2000, steer_x = 5}))
    show("steer", override.begin({ms = 2000, steer_x = 100.9, steer_y = 200, reason = "aim"}))
  elseif n == 2 then
    show("click", mouse.click(5, 5))
  end
end
