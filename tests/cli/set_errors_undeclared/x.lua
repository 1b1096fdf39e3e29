plugin = {
  name = "Six settings",
  settings = {
    { id = "size", label = "Size", type = "int", min = 8, max = 48, default = 18 },
    { id = "opacity", label = "Opacity", type = "number", min = 0, max = 1, default = 0.8 },
    { id = "show", label = "Show", type = "bool", default = true },
    { id = "colour", label = "Colour", type = "color", default = "orange" },
    { id = "corner", label = "Corner", type = "choice", choices = { "left", "right" }, default = "left" },
    { id = "toggle", label = "Toggle", type = "key", default = "f9" },
  },
}
function on_tick()
  hud.print("%s %s %s %s %s %s", tostring(settings.size), tostring(settings.opacity), tostring(settings.show),
            settings.colour, settings.corner, settings.toggle)
end
