-- Many small tables: records made, grouped into buckets and dropped again every tick.
function on_tick()
  local buckets = {}
  for i = 1, 4000 do
    local rec = {id = i, kind = i % 9, pos = {i % 31, i % 17}}
    local b = buckets[rec.kind]
    if not b then b = {} buckets[rec.kind] = b end
    b[#b + 1] = rec
  end
  local total = 0
  for k = 0, 8 do
    local b = buckets[k]
    for j = 1, #b do total = total + b[j].pos[1] - b[j].pos[2] end
  end
  if total ~= 28011 then error("tables: got " .. total) end
end
