-- A 100 ms session begun on tick 1 ends at the frame of tick 3 on the virtual clock, every run;
-- the begin of every later tick meets the 3 s cooldown, counted down in virtual milliseconds.
plugin = {name = "Dodge", keys = {"1"}, override = {keys = {"w"}, max_ms = 500}}
function on_tick()
  local ok, why = override.begin({ms = 100, hold = {"w"}, reason = "dodge"})
  draw.text(0, 0, string.format("t=%.2f begin %s %s", now(), tostring(ok), tostring(why)))
  draw.text(0, 20, "active " .. tostring(override.active()) .. " left " .. override.remaining_ms())
  keys.tap("1")
end
