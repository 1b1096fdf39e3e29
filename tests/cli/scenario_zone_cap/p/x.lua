-- Counts the zones the event feed remembers.
local tick = 0
function on_tick()
  tick = tick + 1
  if tick % 50 == 0 or tick == 212 then
    local zones = events.zones()
    hud.print("zones %d, the oldest 0x%X, the newest 0x%X", #zones, zones[1].zone, zones[#zones].zone)
  end
end
