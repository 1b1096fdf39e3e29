-- Vitals HUD: life, mana and energy shield as bars at the bottom of the screen, level and area in
-- the top-right corner. A tutorial in reading the game (the game and player tables) and in
-- guarding what cannot be read.
--
-- Try its branches:
--   larkbench --ticks 1 examples/plugins/vitals_hud.lua                  everything readable
--   larkbench --ticks 1 --life 30 --shield -1 --level 0 ...             low life, no shield, no level
--   larkbench --ticks 1 --not-ok ...                                    the game cannot be read
--   larkbench --ticks 1 --panel-open ...                                a big panel covers the screen
--   larkbench --ticks 4 --zone-at 2 ...                                 a new area on tick 4
plugin = { name = "Vitals HUD", version = "1.0" }

local BAR_W, BAR_H = 300, 14

-- One bar: a dark back, a fill as long as the percentage and the numbers above it. A
-- percentage can pass 100 (a current above its maximum), so the fill is clamped here.
local function bar(x, y, label, cur, max, pct, colour)
  draw.rect_filled(x, y, BAR_W, BAR_H, "00000099", 3)
  draw.rect_filled(x, y, BAR_W * math.max(0, math.min(pct, 100)) / 100, BAR_H, colour, 3)
  draw.text(x + BAR_W / 2, y - 16, string.format("%s %d / %d", label, cur, max), "white", 12, "center")
end

function on_tick()
  -- game.ok() is false when the game cannot be read at all (the login screen, a closed client).
  -- Every read then answers neutral values: percentages 100, zeros, ok flags false. Three full
  -- bars would claim a healthy character, so say what is going on instead.
  if not game.ok() then
    hud.color("grey")
    hud.print("vitals: the game cannot be read")
    return
  end

  -- panel_open answers two values: whether a big panel covers the screen, and whether that is
  -- known. Hide the bars only when a panel is known to be open; an unknown state hides nothing.
  local panel, known = game.panel_open()
  if not (panel and known) then
    local w, h = screen.size()
    local x = w / 2 - BAR_W / 2

    -- player.life() answers current and maximum; life_pct() the percentage (100 when unreadable).
    local life, lifeMax = player.life()
    local lifePct = player.life_pct()
    bar(x, h - 140, "life", life, lifeMax, lifePct, lifePct < 35 and "red" or "green")

    local mana, manaMax = player.mana()
    bar(x, h - 100, "mana", mana, manaMax, player.mana_pct(), "blue")

    -- An unreadable shield answers 0, 0 (and shield_pct() 100): draw no bar for it.
    local es, esMax = player.shield()
    if esMax > 0 then bar(x, h - 60, "shield", es, esMax, player.shield_pct(), "cyan") end
  end

  -- The corner text: level with its progress, then the area. Every hud.print after hud.at goes to
  -- that corner, until the tick ends.
  hud.at("top-right")
  local level, cap, levelOK = player.level()
  local xp, levelXP, nextXP, xpOK = player.xp()
  if not (levelOK and xpOK) then
    hud.print("level unknown")
  elseif level >= cap or nextXP == 0 then
    hud.print("level %d (the cap)", level)
  else
    hud.print("level %d, %.1f%% to %d", level, (xp - levelXP) / (nextXP - levelXP) * 100, level + 1)
  end

  -- The area id is 0 while it cannot be read (a load screen); area_changed() is true in the one
  -- tick in which a new area began.
  if game.area_changed() then
    hud.color("yellow")
    hud.print("new area %d", game.area_id())
  elseif game.area_id() == 0 then
    hud.print("area: loading")
  end
end
