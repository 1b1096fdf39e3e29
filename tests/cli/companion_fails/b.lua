function on_load()
  error("no luck")
end
