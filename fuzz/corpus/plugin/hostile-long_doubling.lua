log('before')
function on_tick() local s = string.rep('x', 1048576) while true do s = s .. s end end
