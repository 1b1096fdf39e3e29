-- Settings Demo: a life and mana readout whose size, colour, corner and toggle key the user sets
-- on the plugin's tab, without editing the file. A tutorial in declaring settings in the
-- manifest and reading and writing them through the settings table.
--
-- Each declared setting has an id, a type and a default; the host keeps its value (across
-- reloads, in the settings file) and hands it to the plugin as settings.<id>. larkbench reads no
-- settings file: it lists each setting with its value before the first tick, and the values are
-- the defaults, unless the plugin writes them.
--
-- Try its branches:
--   larkbench --ticks 1 examples/plugins/settings_demo.lua           the defaults
--   larkbench --pressed-keys f9 --ticks 2 ...                       the toggle key hides the mana line
plugin = {
  name = "Settings Demo",
  version = "1.0",
  settings = {
    -- int and number: a range (min < max, else 0 to 100); values are clamped into it.
    { id = "size", label = "Text size", type = "int", min = 8, max = 48, default = 18 },
    { id = "opacity", label = "Opacity", type = "number", min = 0, max = 1, default = 0.8 },
    -- bool: true or false.
    { id = "show_mana", label = "Show mana", type = "bool", default = true },
    -- color: RRGGBB, RRGGBBAA or a colour name; read back as six hex digits (no alpha).
    { id = "colour", label = "Colour", type = "color", default = "orange" },
    -- choice: one of a list of texts.
    { id = "corner", label = "Corner", type = "choice",
      choices = { "top-left", "top-right", "bottom-left", "bottom-right" }, default = "top-right" },
    -- key: a key name skylark can press or watch.
    { id = "toggle", label = "Show/hide mana", type = "key", default = "f9" },
  },
}

function on_tick()
  -- The toggle key flips a setting. A plugin may write its own settings: the value is checked
  -- against the declaration (a bool takes any value's truth) and kept like one the user set.
  if input.pressed(settings.toggle) then
    settings.show_mana = not settings.show_mana
  end

  -- A colour setting reads as RRGGBB; the opacity becomes the alpha byte of RRGGBBAA.
  local colour = string.format("%s%02X", settings.colour, math.floor(settings.opacity * 255 + 0.5))

  hud.at(settings.corner)
  hud.color(colour)
  hud.print("life %d%%", player.life_pct())
  if settings.show_mana then hud.print("mana %d%%", player.mana_pct()) end
  draw.text(1280, 80, "Settings Demo", colour, settings.size, "center")
end
