function on_tick()
  local = 3
end
