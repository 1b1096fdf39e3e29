plugin = setmetatable({}, {__index = function() error("a metatable must not run") end})
