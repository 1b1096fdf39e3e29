-- Begins a 100 ms override session whenever the engine lets it, taps a key and steers the mouse.
plugin = {name = "Dodge", keys = {"1"}, mouse = true, override = {keys = {"w"}, max_ms = 100}}
function on_tick()
  local ok, why = override.begin({ms = 100, hold = {"w"}, suppress = {"w"}, reason = "dodge"})
  draw.text(0, 0, string.format("t=%.2f %s %s", now(), tostring(ok), tostring(why)))
  keys.tap("1")
  mouse.move(100, 200)
  mouse.click(100, 200)
end
