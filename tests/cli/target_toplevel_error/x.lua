local a = 1
error("top level broke")
