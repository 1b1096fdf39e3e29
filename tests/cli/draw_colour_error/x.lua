function on_tick()
  draw.text(0, 0, "before")

  draw.circle(1, 2, 3, "#12345")
end
