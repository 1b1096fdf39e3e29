-- Loops over small arrays: running sums, a max, a reversal and an insertion sort of 40 numbers.
local data = {}
for i = 1, 40 do data[i] = (i * 7919) % 101 end
function on_tick()
  local total = 0
  for round = 1, 300 do
    local a = {}
    for i = 1, #data do a[i] = data[i] + round end
    for i = 2, #a do
      local v, j = a[i], i - 1
      while j >= 1 and a[j] > v do a[j + 1] = a[j]; j = j - 1 end
      a[j + 1] = v
    end
    local lo, hi = 1, #a
    while lo < hi do a[lo], a[hi] = a[hi], a[lo]; lo = lo + 1; hi = hi - 1 end
    total = total + a[1] - a[#a]
  end
  if total ~= 300 * 98 then error("arrays: got " .. total) end
end
