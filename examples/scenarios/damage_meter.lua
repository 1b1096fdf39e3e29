-- larkbench --virtual-time --entities --ticks 8 --scenario examples/scenarios/damage_meter.lua examples/plugins/damage_meter.lua
--
-- A short fight for the Damage Meter: hits of different sizes (so "biggest hit" moves), kills of
-- every rarity, and a portal that starts the zone's tally again. --hit-every alone hits for 5%
-- every time, and the fixture's monsters are normal and one rare.

function on_tick(t, world)
  if t == 2 then
    world.player.hit(5)   -- 50 of 1000 life
  elseif t == 3 then
    world.player.hit(20)  -- 200: the new biggest hit
    -- Two monsters walk in: the first tick they are seen, they "appeared".
    magic = world.monsters.add{ rarity = "magic", dx = 400, dy = 0 }
    unique = world.monsters.add{ rarity = "unique", dx = 0, dy = 500, name = "The Scripted One" }
  elseif t == 4 then
    magic:kill()
    unique:kill()
    world.monsters.fixture(4):kill() -- the fixture's rare, Ulmarch
    world.monsters.fixture(1):kill() -- and one of its normal monsters
  elseif t == 5 then
    world.zone()          -- a portal: the area loads on ticks 5 and 6, a new zone begins on 7
  elseif t == 8 then
    world.player.hit(10)  -- the first damage of the new zone
  end
end
