plugin = {name = "upper case"}
