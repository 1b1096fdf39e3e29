-- The entity fixture's flags, and the rules that count ticks from the tick they were set.
function on_tick(t, world)
  if t == 2 then world.set{movement = true, damage = 10} end
  if t == 3 then world.set{boss_dist = 50, ability_at = 1, anim_len = 0.1, ability_every = 3} end
  if t == 5 then world.set{entity_rules = true, hide_hidden = true, hit_every = 1} end
  if t == 6 then world.set{boss_dist = 4000} end -- the rare leaves the entity radius
end
