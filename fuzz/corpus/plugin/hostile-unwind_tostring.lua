log('before')
local t = setmetatable({}, {__tostring = function(self) return string.format('%s', self) end})
function on_tick() local s = tostring(t) end
