-- larkbench --virtual-time --entities --ticks 8 --scenario examples/scenarios/rare_warning.lua examples/plugins/rare_warning.lua
--
-- What --ability-at cannot give the Rare Warning: a cast aimed elsewhere with a landing point, a
-- cast at the player with none, the rare walking out of reach, and a unique that comes and goes.

local rare, unique

function on_tick(t, world)
  if t == 2 then
    rare = world.monsters.fixture(4) -- a handle on Ulmarch, the Fixture Warden
    -- Two ticks (100 ms) of a slam aimed at a spot beside the player: a ring, no "move!".
    rare:cast{ skill = "Fixture Ground Slam", ms = 100, at_me = false, dest_x = 1100, dest_y = 1200 }
  elseif t == 5 then
    -- At the player, with no landing point: no ring. (A tick apart from the slam: a cast that
    -- follows another straight away is the same animation, and counts as one cast.)
    rare:cast{ skill = "Fixture Howl", ms = 50 }
  elseif t == 6 then
    rare:move(2000, 0) -- out of the plugin's 1500 units
    unique = world.monsters.add{ rarity = "unique", dx = 200, dy = 100, name = "The Scripted One" }
  elseif t == 7 then
    unique:vanish()    -- gone from the list: nothing left to warn of
  end
end
