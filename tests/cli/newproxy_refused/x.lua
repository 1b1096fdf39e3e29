function on_tick()
  local u = newproxy(true)
end
