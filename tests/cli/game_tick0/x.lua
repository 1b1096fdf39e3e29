-- What the tables answer before the first pass, beside what they answer on tick 1.
local seen = {}
local function read(when)
  local life, max = player.life()
  local x, y, posOK = player.pos()
  local level, cap, levelOK = player.level()
  local _, landmarksOK = entities.landmarks()
  seen[#seen + 1] = string.format(
    "%s: ok=%s area=%s life=%s/%s (%s%%) pos=%s,%s,%s level=%s/%s,%s",
    when, tostring(game.ok()), game.area_id(), life, max, player.life_pct(), x, y,
    tostring(posOK), level, cap, tostring(levelOK))
  seen[#seen + 1] = string.format(
    "%s: entities=%s,%s landmarks=%s routes=%s buffs=%s stats=%s flasks=%s events=%s,%s",
    when, entities.count(), tostring(entities.available()), tostring(landmarksOK),
    tostring(routes.available()), tostring(buffs.available()), tostring(stats.available()),
    #flasks.all(), tostring(events.available()), #events.recent())
end
read("top level")
local early = now()
function on_load() read("on_load") end
function on_tick()
  read("tick 1")
  for _, line in ipairs(seen) do hud.print("%s", line) end
  hud.print("now() at the top level: %s", early)
end
