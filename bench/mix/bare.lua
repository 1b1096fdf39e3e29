-- Runs a plugin of this folder under the bare interpreter as larkbench would run it: its top
-- level, then on_tick once a tick. The host's functions the plugins call are empty stand-ins
-- (the player's life is the scripted game's default, 100).
-- Usage: luajit -joff bare.lua PLUGIN TICKS
local file, ticks = arg[1], tonumber(arg[2])
player = {life_pct = function() return 100 end}
hud = {print = function() end}
draw = {line = function() end}
dofile(file)
for i = 1, ticks do on_tick(0.05) end
