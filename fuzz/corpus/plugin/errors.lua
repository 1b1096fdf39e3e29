plugin = setmetatable({}, {__index = function() error("manifest") end})
setmetatable(_G, {__index = function(t, k) error("global " .. k) end})
function on_tick() error(setmetatable({}, {__tostring = function() while true do end end})) end
