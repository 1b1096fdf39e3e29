-- Several buffs of one name, and a belt whose last flask runs out of charges. The host reads
-- the belt at most every 500 ms of game time, so a new belt shows at its next read.
function on_tick(t, world)
  if t == 2 then
    world.buffs.set{{name = "haste", time_left = 2, total_time = 4}, {name = "haste", time_left = 3.5},
                    {name = "aura", permanent = true}}
    world.flasks.set{{slot = 9, kind = "life", charges = 20, per_use = 10, path = "Metadata/Items/Flasks/Big"}}
  end
  if t == 13 then world.flasks.set{{slot = 9, kind = "life", charges = 5, per_use = 10}} end
  if t == 20 then world.buffs.set{} end
end
