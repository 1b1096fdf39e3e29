local keys = {"hp_max", "mana_max", "es_max", "armour", "evasion", "evasion_ok", "str", "dex",
  "int", "spirit", "spirit_reserved", "spirit_ok", "res_disagreed", "move_speed_pct",
  "item_rarity", "item_quantity", "kill_count", "kill_count_ok", "fresh"}
function on_tick()
  local sheet, ok = stats.all()
  hud.print("available=%s ok=%s", tostring(stats.available()), tostring(ok))
  local parts = {}
  for i, k in ipairs(keys) do
    parts[#parts + 1] = k .. "=" .. tostring(sheet[k])
    if i % 7 == 0 or i == #keys then hud.print("%s", table.concat(parts, " ")) parts = {} end
  end
  for _, e in ipairs({"fire", "cold", "lightning", "light", "chaos"}) do
    local v, cap, capKnown, rok = stats.res(e)
    local r = sheet[e] or sheet.lightning
    hud.print("%s: res %s cap %s cap_known=%s ok=%s; record %s/%s/%s/%s", e, v, cap,
      tostring(capKnown), tostring(rok), r.value, r.cap, tostring(r.cap_known), tostring(r.ok))
  end
end
