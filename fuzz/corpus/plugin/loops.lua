function on_load() local t = {} for i = 1, 1e9 do t[#t+1] = i end end
function on_tick() while true do end end
function on_unload() repeat until false end
