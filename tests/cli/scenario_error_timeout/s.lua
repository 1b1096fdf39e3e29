function on_tick(t, world)
  if t == 2 then while true do end end
end
