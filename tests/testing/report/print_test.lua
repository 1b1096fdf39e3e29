it("prints", function() print("debug", 42, nil, {}) end)
