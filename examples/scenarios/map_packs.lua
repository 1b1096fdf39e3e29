-- larkbench --virtual-time --entities --ticks 4 --scenario examples/scenarios/map_packs.lua examples/plugins/map_packs.lua
--
-- Packs that change under the Map Packs plugin: a magic pair walks in (a new white pack), the
-- rare of the fixture dies (its pack turns white), and then the map closes. --entities alone
-- serves the same rows on every tick.

function on_tick(t, world)
  if t == 2 then
    -- Two magic monsters close together, far from the fixture's: a pack of their own.
    world.monsters.add{ rarity = "magic", dx = 2500, dy = -200 }
    world.monsters.add{ rarity = "magic", dx = 2700, dy = -100 }
  elseif t == 3 then
    world.monsters.fixture(4):kill() -- Ulmarch, the rare: its pack has no rare any more
  elseif t == 4 then
    world.set{ map = false }         -- closed: the plugin draws nothing
  end
end
