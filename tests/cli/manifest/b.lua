plugin = {name = "", keys = {false}, override = {max_ms = 500}}
