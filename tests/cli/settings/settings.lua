-- Settings of every type: listed at start-up, read and written on every tick.
plugin = {
  name = "Settings",
  settings = {
    {id = "zoom", type = "number", min = 0.5, max = 4, default = 1.25},
    {id = "count", type = "int", min = 1, max = 10, default = 3.7},
    {id = "show", type = "bool", default = true},
    {id = "tint", type = "color", default = "#ff8800"},
    {id = "mode", type = "choice", choices = {"fast", "slow"}},
    {id = "hotkey", type = "key", default = " F9 "},
    {id = "shade", type = "color", default = "bogus"},
    {id = "k", type = "key"},
    {id = "bad", type = "string"},
    {id = "zoom", type = "int"},
  },
}

local function show(tag)
  hud.print("%s: zoom=%s count=%s show=%s tint=%s mode=%s hotkey=%s", tag, settings.zoom,
            settings.count, settings.show, settings.tint, settings.mode, settings.get("hotkey"))
end

function on_tick()
  show("read")
  settings.zoom = settings.zoom * 2
  settings.count = settings.count + 2.5
  settings.show = not settings.show
  settings.tint = settings.tint == "FF8800" and "#00ff00" or nil
  settings.set("mode", settings.mode == "fast" and " slow " or "fast")
  settings.hotkey = "F10"
  local ok, err = pcall(function() settings.count = 0/0 end)
  draw.text(10, 20, err, "red")
  ok, err = pcall(function() settings.mode = "medium" end)
  draw.text(10, 40, err, settings.tint)
  show("wrote")
end
