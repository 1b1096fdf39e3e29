plugin = {name = "Dee", override = {keys = {"q"}, max_ms = -3}}
