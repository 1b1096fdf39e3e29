-- Damage Meter: damage taken, the biggest hit and the kills, in the top-right corner. A tutorial
-- in the events table: the running tally, new events since the last tick, and the per-second
-- series.
--
-- The host's historian watches the game and records what happens as events: a monster
-- appeared, died or began a cast, the player took damage or died, a new zone began. Damage and
-- player deaths come from the player's life and shield; monster events need the entity list.
--
-- Try its branches:
--   larkbench --entities --hit-every 2 --damage 60 --ticks 4 examples/plugins/damage_meter.lua
--       hits on ticks 2 and 4; two normal monsters die on tick 2 (the third keeps its shield)
--   larkbench --hit-every 2 --ticks 2 ...      no entity list: damage only, and a note saying so
plugin = { name = "Damage Meter", version = "1.0" }

local last = -1     -- the time of the newest event already looked at
local biggest = 0   -- the biggest single hit seen

function on_tick()
  -- New events since the last tick: events.since(t) answers those after t, oldest first. An
  -- event's `at` is seconds on the historian's clock; keep the newest one seen.
  for _, ev in ipairs(events.since(last)) do
    last = ev.at
    if ev.kind == "damage" and ev.amount > biggest then biggest = ev.amount end
  end

  -- The tally counts everything since the start, and separately since the current zone began.
  local t = events.tally()
  hud.at("top-right")
  hud.print("damage taken %d (this zone %d)", t.damage_taken, t.damage_taken_zone)
  if biggest > 0 then hud.print("biggest hit %d", biggest) end

  -- The series: one number per second for the last 60 seconds, the current second last.
  local minute = 0
  for _, d in ipairs(events.series().damage) do minute = minute + d end
  hud.print("last minute %d", minute)

  -- Kills need the entity list; events.available() says whether monster events are live.
  if events.available() then
    local r = t.kills_by_rarity
    hud.print("kills %d (%d normal, %d magic, %d rare, %d unique)", t.kills, r.normal, r.magic,
              r.rare, r.unique)
  else
    hud.color("grey")
    hud.print("no monster events (no entity list)")
  end
end
