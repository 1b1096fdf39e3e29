-- The fixture monsters' facing and destination.
function on_tick()
  for _, e in ipairs(entities.all()) do
    if e.is_monster and e.id <= 4 then
      hud.print("%d at %s,%s moving=%s bearing=%.7f,%s dest=%s,%s,%s speed=%s move_ok=%s", e.id,
        e.x, e.y, tostring(e.is_moving), e.bearing, tostring(e.bearing_ok), e.dest_x, e.dest_y,
        tostring(e.dest_ok), e.move_speed, tostring(e.move_ok))
    end
  end
end
