-- larkbench --virtual-time --allow-keys --ticks 40 --scenario examples/scenarios/flask_helper.lua examples/plugins/flask_helper.lua
--
-- A fight for the Flask Helper: a big hit, the flask drunk and its effect, a second hit while the
-- effect still runs, and a belt that has run dry by the time the plugin wants another drink.
-- With flags alone life stays where --life put it; here it falls, and the plugin's own press
-- heals it again.

-- on_tick(t, world) runs at the start of tick t, before the plugin's on_tick: what it changes is
-- what the plugin reads on that tick.
function on_tick(t, world)
  if t == 2 then
    world.player.hit(60) -- 100% -> 40%: the plugin drinks on this tick
  elseif t == 25 then
    world.player.hit(70) -- after its 20-tick wait; the flask's effect still runs
  elseif t == 30 then
    world.buffs.set{}    -- the effect is over: the plugin reaches for the belt again
  end
end

-- on_input(attempt, world) runs after the tick's block, once for each input attempt. A sent press
-- of the life flask's key is a drink: heal, start the flask's effect, and take its charges off.
-- What it changes shows from the next tick on.
function on_input(attempt, world)
  if attempt.call == "keys.tap" and attempt.ok and attempt.key == "1" then
    world.player.heal(50)
    world.buffs.set{{ name = "flask_effect_life_recovery", time_left = 3, total_time = 3 }}
    -- 5 charges left, 10 a use: no use left. The host reads the belt every 500 ms, so the
    -- plugin sees the dry flask about 10 ticks later.
    world.flasks.set{
      { slot = 1, kind = "life", charges = 5, per_use = 10 },
      { slot = 2, kind = "mana", charges = 65, per_use = 8 },
    }
  end
end
