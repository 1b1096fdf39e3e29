plugin = {name = "lower case"}
