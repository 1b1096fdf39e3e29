function on_tick()

  dofile("other.lua")
end
