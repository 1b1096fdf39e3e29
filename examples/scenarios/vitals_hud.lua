-- larkbench --virtual-time --ticks 8 --scenario examples/scenarios/vitals_hud.lua examples/plugins/vitals_hud.lua
--
-- A stretch of play for the Vitals HUD, in eight ticks: a hit that turns the life bar red, a
-- panel opened and closed, a portal (the area loads, then a new one begins), a level up to the
-- cap, and the game lost. Each flag would hold its value for the whole run.

function on_tick(t, world)
  if t == 2 then
    world.player.hit(70)               -- 100% -> 30%: below 35, the bar turns red
  elseif t == 3 then
    world.set{ panel_open = true }     -- the inventory covers the screen: no bars
  elseif t == 4 then
    world.set{ panel_open = false }
    world.zone()                       -- ticks 4 and 5 load, the new area begins on tick 6
  elseif t == 7 then
    world.set{ level = 100 }           -- a level up, to the cap
  elseif t == 8 then
    world.set{ not_ok = true }         -- the game cannot be read at all
  end
end
