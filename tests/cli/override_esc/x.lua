plugin = {name = "Slam", override = {keys = {"w"}}}
local n = 0
function on_tick()
  n = n + 1
  if n == 1 then
    local ok, why = override.begin({ms = 2000, suppress = {"w"}, reason = "boss slam"})
    draw.text(0, 0, "begin " .. tostring(ok) .. " " .. tostring(why))
  end
  draw.text(0, 0, "active " .. tostring(override.active()))
end
