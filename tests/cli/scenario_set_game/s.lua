-- Every flag of the game's state that world.set reaches, a group a tick.
function on_tick(t, world)
  if t == 2 then world.set{life = 40, mana = 20, shield = -1, x = 500, y = -250, level = 50, xp = 54607467} end
  if t == 3 then world.set{focused = false, map = false, tac = true, panel_open = true} end
  if t == 4 then world.set{panel_unknown = true, pos_unreadable = true, buffs = true, no_flasks = true, stats = true} end
  if t == 5 then world.set{buffs_unknown = true, idle_ms = 25, mouse_x = 10, mouse_y = 20, mouse_buttons = "left", held_keys = "w"} end
  if t == 6 then world.set{terrain = "town", entities = false} end
  if t == 7 then world.set{not_ok = "true", terrain = ""} end
end
