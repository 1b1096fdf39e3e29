-- The host's switches: a running plugin disabled and enabled again, settings-file sections
-- applied (their texts read as a settings file's are), and a reload that keeps them all.
function on_tick(t, world)
  if t == 2 then world.host.disable("probe.lua") end
  if t == 3 then world.host.enable("probe.lua") end
  if t == 4 then world.host.apply("probe.lua", {allow_keys = "no", ["set.size"] = "4"}) end
  if t == 5 then world.host.apply("probe.lua", {enabled = "off"}) end
  if t == 6 then world.host.apply("probe.lua", {enabled = "Yes", allow_keys = "1", ["set.size"] = "11"}) end
  if t == 7 then world.host.reload() end
end
