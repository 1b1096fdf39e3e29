plugin = {name = 3, author = "a", version = 1.5, keys = {"1", "F9", "space", 7, true},
  mouse = "no", override = {keys = {"W", "Space"}, max_ms = 50},
  settings = {
    {id = "speed", type = "int", min = 1, max = 10, default = 3.7},
    {id = "r", type = "number", min = 5, max = 5},
    {id = "k", type = "key", default = " F9 "},
    {id = "c", type = "color", default = "bogus"},
    {id = "m", type = "choice", choices = {"a", "b"}},
    {id = "flag", type = "bool"},
  }}
function on_tick(dt)
  settings.speed = 3.5; settings.flag = 0; settings.c = "#00ff00"
  local ok, err = pcall(function() settings.nosuch = 1 end)
  hud.print("%s %s %s", settings.speed, settings.get("c"), tostring(err))
  keys.tap("F9"); keys.tap("1")
  mouse.move(10, 20); mouse.click(5, 5, "left")
  override.begin({keys = {"w"}, ms = 200})
  for _, e in ipairs(entities.all()) do draw.circle(e.x or 0, e.y or 0, 5, "red") end
  local n = terrain.at(1, 1); local w, h = terrain.size()
  events.recent(5); events.tally()
  draw.text(1, 2, ("x"):rep(300), 4278190335, 12, "center", "black")
end
