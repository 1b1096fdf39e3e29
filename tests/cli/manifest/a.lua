plugin = {
  name = 3,
  author = "me",
  version = 1.5,
  keys = {"f1", true, 7, ""},
  mouse = "no",
  override = {keys = {"W", "Space"}, max_ms = 50},
}
