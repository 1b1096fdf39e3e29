plugin = {name = "Dodge", keys = {"e"}, override = {keys = {"w", "e"}}}
local n = 0
function on_tick()
  n = n + 1
  if n == 1 then
    -- e is held and suppressed: held, never counter-released.
    draw.text(0, 0, "begin " .. tostring(override.begin({ms = 2000, suppress = {"w", "e"},
                                                         hold = {"E"}, reason = "dodge"})))
  elseif n == 2 then
    local ok, why = keys.tap("e")
    draw.text(0, 0, "tap e " .. tostring(ok) .. " " .. tostring(why))
  elseif n == 3 then
    override.stop()
  end
  draw.text(0, 0, "active " .. tostring(override.active()))
end
