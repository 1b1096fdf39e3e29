-- larkbench --virtual-time --ticks 5 --set size=30 --scenario examples/scenarios/settings_demo.lua examples/plugins/settings_demo.lua
--
-- The user at the Settings Demo's tab. --set size=30 is a value set before the first tick, as a
-- settings file would hold it; the scenario changes settings during the run, as the tab does,
-- presses the toggle key, and reloads the folder (the values carry over).

function on_tick(t, world)
  if t == 2 then
    -- A settings-file section: texts only, as the file holds them.
    world.host.apply("settings_demo.lua", { ["set.corner"] = "bottom-left", ["set.colour"] = "cyan" })
  elseif t == 3 then
    world.press("f9")   -- the toggle key: the plugin writes show_mana = false itself
  elseif t == 4 then
    world.host.reload() -- "Reload all": the file runs again, its settings stay as they were
  end
end
