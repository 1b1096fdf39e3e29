-- Its time goes into one API function.
function on_tick()
  local s = 0
  for i = 1, 60000 do s = s + player.life_pct() end
end
