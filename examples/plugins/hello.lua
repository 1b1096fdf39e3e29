-- A first plugin: a health readout in the corner, a title on the screen, a ring around the
-- player on the map, and a log line once a second.
--
-- Run it:  larkbench examples/plugins/hello.lua
--          larkbench --realtime --ticks 21 examples/plugins/hello.lua   (two log lines)
plugin = {
  name = "Hello",
  author = "larkbench",
  version = "1.1",
}

local ticks = 0
local every -- ticks in one second of game time, known at the first tick

function on_tick(dt)
  ticks = ticks + 1

  -- HUD lines stack in a screen corner; hud.color sets the colour of the lines after it.
  hud.color("green")
  hud.print("Hello, tick %d: life %d%% (%.2f s of game time a tick)", ticks, player.life_pct(), dt)

  -- Screen drawing is in overlay pixels: centre the title on the screen.
  local w = screen.size()
  draw.text(w / 2, 40, "larkbench", "white", 24, "center", "000000A0")

  -- Map drawing is in world coordinates: a ring around the player, while the map is open.
  local x, y, posOK = player.pos()
  if map.visible() and posOK then
    map.circle(x, y, 150, "cyan", 2)
  end

  -- Log once a second, not every tick. The host lets one log line a second through per plugin
  -- and folds the rest into a count ("(and 19 more since the last report)" on the next line that
  -- gets through), so a line logged every tick would show once and look as if log were broken.
  -- The second is counted in ticks of game time (dt each), so the plugin logs on ticks 1, 21, 41,
  -- ...; larkbench runs its ticks back to back unless --realtime makes each one last 50 ms, and
  -- only then are those lines a real second apart.
  every = every or math.floor(1 / dt + 0.5)
  if ticks % every == 1 then
    log("tick %d: life %d%%", ticks, player.life_pct())
  end
end
