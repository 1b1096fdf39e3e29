-- String building and scanning: formatted lines joined, then searched, split and counted.
function on_tick()
  local parts = {}
  for i = 1, 400 do parts[i] = string.format("%s=%d;", "key" .. (i % 17), i * 3) end
  local s = table.concat(parts)
  local n, sum = 0, 0
  for k, v in s:gmatch("(%w+)=(%d+);") do
    n = n + 1
    if k == "key3" then sum = sum + tonumber(v) end
  end
  local upper = s:sub(1, 200):upper()
  local hits = select(2, s:gsub("key1", "K"))
  if n ~= 400 or sum ~= 14292 or #upper ~= 200 or hits ~= 185 then
    error("strings: got " .. n .. " " .. sum .. " " .. #upper .. " " .. hits)
  end
end
