plugin = {name = "Early"}
log("top level now=%s", now())
