-- The probe taps 1 on tick 1; the scenario's answer to it fails after that tick's block.
function on_input(attempt, world)
  world.player.heal("lots")
end
