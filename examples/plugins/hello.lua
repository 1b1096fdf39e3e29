-- A first plugin: logs once a second and reports how long the overlay has been running.
plugin = {
  name = "Hello",
  author = "larkbench",
  version = "1.0",
}

local ticks = 0

function on_load()
  log("hello from %s", plugin.name)
end

function on_tick(dt)
  ticks = ticks + 1
  log("tick %d after %.2f s (dt %.2f)", ticks, now(), dt)
end

function on_unload()
  log("goodbye after %d ticks", ticks)
end
