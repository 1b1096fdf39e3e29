-- larkbench --virtual-time --allow-override --allow-keys --ticks 6 --scenario examples/scenarios/override_demo.lua examples/plugins/override_demo.lua
--
-- The user's hands for the Override Demo: f9 pressed twice, w held while the session suppresses
-- it, and esc in the middle of the session. --pressed-keys delivers f9 once a run and --held-keys
-- holds from the first tick; here each comes when the story needs it.

function on_tick(t, world)
  if t == 1 then
    world.press("f9")          -- the hotkey: the plugin begins its session on this tick
  elseif t == 3 then
    world.hold("esc")          -- the user wants control back: the session ends at once
  elseif t == 4 then
    world.release("esc", "w")
  elseif t == 5 then
    world.press("f9")          -- again, right after the session: the 3 s cooldown refuses it
  end
end

-- When the session has started, the user starts walking: the session holds w back (the printed
-- COUNTER-RELEASE). Changes made here show from the next tick.
function on_input(attempt, world)
  if attempt.call == "override.begin" and attempt.outcome == "started" then
    world.hold("w")
  end
end
