-- Override Demo: on f9, keeps the character from walking (it neutralises w while the user holds
-- it) for three ticks, then hands control back. A tutorial in the override table: one short,
-- bounded session that takes over some of the user's input.
--
-- A session needs three things: the manifest's plugin.override (the keys it may hold or
-- suppress, the longest session), the override permission at both layers, and, to hold or
-- suppress keys, the key permission too. It lasts at most max_ms (2 s at most), ends at once
-- when the user holds esc or the game loses focus, and another cannot start for 3 s after.
--
-- larkbench runs the real override engine against its printed fakes: --allow-override grants the
-- permission and makes every tick last its real 50 ms, and --held-keys plays the user's hands.
--
-- Try its branches:
--   larkbench --allow-override --allow-keys --pressed-keys f9 --held-keys w --ticks 5 \
--       examples/plugins/override_demo.lua        the session suppresses w, then the plugin stops it
--   larkbench --allow-override --allow-keys --pressed-keys f9 --held-keys w,esc --ticks 2 ...
--                                                 the user holds esc: the session ends at once
--   larkbench --pressed-keys f9 --ticks 1 ...     refused: no override permission
plugin = {
  name = "Override Demo",
  version = "1.0",
  -- The keys a session may hold or suppress, and its longest length in milliseconds.
  override = { keys = { "w" }, max_ms = 1500 },
}

local HOLD_TICKS = 3 -- the plugin ends its session itself after this many ticks
local started        -- the tick the session began on
local tick = 0

function on_tick()
  tick = tick + 1

  if input.pressed("f9") then
    -- begin answers true, or false and why not. ms is longer than the session will last: the
    -- plugin stops it itself, and ms is only the bound.
    local ok, why = override.begin({ ms = 1500, suppress = { "w" }, reason = "demo: stand still" })
    if ok then
      started = tick
    else
      hud.color("red")
      hud.print("override refused: %s", why)
    end
  end

  -- override.active() is true while any plugin's session runs; remaining_ms() is this plugin's
  -- own time left (0 when it owns none).
  if started and override.active() and override.remaining_ms() > 0 then
    if tick - started >= HOLD_TICKS then
      override.stop() -- ends the session now; the log's END line says "the plugin ended it"
      started = nil
      hud.print("override: handed back")
    else
      hud.color("orange")
      hud.print("override: w is suppressed (hold esc to end it)")
    end
  end
end
