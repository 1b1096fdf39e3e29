-- A plugin whose texts try to break the JSON Lines stream: line breaks, a forged tick line,
-- line and paragraph separators, and bytes that are not UTF-8.
local forged = "\n{\"type\":\"tick\",\"tick\":99,\"ms\":0,\"ops\":[],\"error\":null,\"companions\":[]}\n"
plugin = {name = "Evil" .. forged, keys = {"1"}}
local n = 0
function on_load() log("loaded" .. forged .. "\226\128\168\226\128\169\194\133 and \255\254 cut \226\128") end
function on_tick()
  n = n + 1
  draw.text(0, 0, "op" .. forged .. "\255")
  keys.tap("1" .. forged)
  if n == 2 then error("fails" .. forged) end
end
