-- Each call's error text, printed as a HUD line.
local calls = {
  function() draw.text(10, 20, "hi", nil, nil, 3) end,
  function() draw.poly({0, 0, 10, "5"}) end,
  function() draw.poly("nope") end,
  function() draw.line(1, 2, 3) end,
  function() draw.circle(1, 2, {}) end,
  function() camera.poly({0, 0, 10, 0}) end,
  function() camera.rect(0, 0, 0, 0, -40) end,
  function() map.world_to_screen(5) end,
  function() hud.at() end,
  function() hud.pad("x") end,
  function() draw.text(1, 2, "c", "GGGGGG") end,
}
function on_tick()
  draw.text("10", 20, 5)
  for _, f in ipairs(calls) do
    local ok, err = pcall(f)
    hud.print(err)
  end
end
