plugin = {name = "Checks", keys = {"F1", "kp1"}}
function on_tick()
  for _, k in ipairs({"x", "KP1", "F1", "f1"}) do
    local ok, why = keys.tap(k)
    draw.text(0, 0, k .. " " .. tostring(ok) .. " " .. tostring(why))
  end
end
