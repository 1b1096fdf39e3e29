plugin = {name = "no name"}
