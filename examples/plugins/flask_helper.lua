-- Flask Helper: drinks the life flask when life falls below half. A tutorial in pressing a key:
-- the declared keys of the manifest, the permission, the flask belt, and what to do when a
-- press is refused.
--
-- Pressing keys takes two permissions, both off until the user ticks them: the master switch
-- "Plugins may press keys" and this plugin's own "May press keys". larkbench's --allow-keys
-- ticks both; the presses are printed, never sent.
--
-- Try its branches:
--   larkbench --life 40 --ticks 1 examples/plugins/flask_helper.lua          refused: no permission
--   larkbench --life 40 --allow-keys --ticks 3 ...                           one press, then a wait
--   larkbench --life 40 --allow-keys --buffs --ticks 1 ...                   a flask is already running
--   larkbench --life 40 --allow-keys --no-flasks --ticks 1 ...               nothing on the belt
--   larkbench --life 40 --allow-keys --focused=false --ticks 1 ...           the game has no focus
plugin = {
  name = "Flask Helper",
  version = "1.0",
  -- The keys this plugin may press: keys.tap refuses any other. Without this line a plugin may
  -- press "1" to "5".
  keys = { "1", "2" },
}

local LOW = 50        -- percent of life
local WAIT_TICKS = 20 -- after a press, a second of game time before the next one
local wait = 0

function on_tick()
  if not game.ok() then return end -- unreadable life reads 100%: nothing to do anyway

  if wait > 0 then
    wait = wait - 1
    hud.print("flask: waiting")
    return
  end

  local pct = player.life_pct()
  if pct >= LOW then return end

  -- A flask effect already running (buffs are read once a tick) makes another press a waste.
  if buffs.has("flask_effect_life_recovery") then
    hud.print("flask: already drinking")
    return
  end

  -- The belt: the first life flask, its key ("1" for the first slot) and how many uses it has.
  local flask = flasks.for_kind("life")
  if not flask or flask.uses < 1 then
    hud.color("orange")
    hud.print("flask: no life flask to drink")
    return
  end

  -- keys.tap answers true when the key was sent, or false and why not. A refusal is also logged
  -- by the host (once a second at most), so the reason shows in the log as well.
  local ok, why = keys.tap(flask.key)
  if ok then
    wait = WAIT_TICKS
    hud.color("green")
    hud.print("flask: drank slot %d at %d%% life", flask.slot, pct)
  else
    hud.color("red")
    hud.print("flask: %s", why)
  end
end
