plugin = {name = "lower"}
