-- A first plugin: a health readout in the corner, a ring around the player on the map, and a
-- log line once a second.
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
  hud.color("green")
  hud.print("Hello, tick %d (%.2f s of game time each)", ticks, dt)
  local w, h = screen.size()
  draw.text(w / 2, 40, "larkbench", "white", 24, "center", "000000A0")
  if map.visible() then
    map.circle(1000, 1000, 150, "cyan", 2)
  end
  log("tick %d after %.2f s", ticks, now())
end

function on_unload()
  log("goodbye after %d ticks", ticks)
end
