plugin = {name = "upper"}
