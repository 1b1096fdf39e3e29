-- Tests of examples/plugins/hello.lua: the readout, the title, the ring on the map and the log
-- line once a second.

local PLUGIN = "../plugins/hello.lua"

-- The op of the given kind the plugin drew on the last tick, or nil.
local function find(run, kind)
  for _, op in ipairs(run:ops()) do
    if op.kind == kind then return op end
  end
end

-- The log lines of the plugin itself, as the host shows them.
local function ownLogs(run)
  local out = {}
  for _, line in ipairs(run:logs()) do
    if line:match("^%[Hello%]") then out[#out + 1] = line end
  end
  return out
end

describe("hello", function()
  it("counts ticks and reads life in a green HUD line", function()
    local run = larkbench.run{plugin = PLUGIN, life = 60}
    run:tick(2)
    local line = find(run, "hud.print")
    assert.equal("Hello, tick 2: life 60% (0.05 s of game time a tick)", line.text)
    assert.equal("34C759FF", line.colour)
  end)

  it("centres its title on the screen", function()
    local run = larkbench.run{plugin = PLUGIN}
    run:tick()
    local title = find(run, "text")
    assert.same({kind = "text", space = "screen", x = 1280, y = 40, text = "larkbench",
                 colour = "FFFFFFFF", size = 24, align = "center", plate = "000000A0"}, title)
  end)

  describe("the ring around the player", function()
    it("is drawn on the map at the player's position", function()
      local run = larkbench.run{plugin = PLUGIN, x = 1200, y = 900}
      run:tick()
      local ring = find(run, "circle")
      assert.equal("world", ring.space)
      assert.same({1200, 900, 150}, {ring.x, ring.y, ring.r})
    end)

    it("is not drawn while the map is closed", function()
      local run = larkbench.run{plugin = PLUGIN, map = false}
      run:tick()
      assert.is_nil(find(run, "circle"))
      assert.equal(2, #run:ops())
    end)

    it("is not drawn while the position cannot be read", function()
      local run = larkbench.run{plugin = PLUGIN, pos_unreadable = true}
      run:tick()
      assert.is_nil(find(run, "circle"))
    end)

    it("follows the map and the position as they change", function()
      local run = larkbench.run{plugin = PLUGIN, scenario = "../scenarios/hello.lua"}
      run:tick(2)
      assert.equal(1200, find(run, "circle").x)
      run:tick() -- the map closed
      assert.is_nil(find(run, "circle"))
      run:tick() -- open again, the position lost
      assert.is_nil(find(run, "circle"))
      assert.equal("Hello, tick 4: life 60% (0.05 s of game time a tick)",
                   find(run, "hud.print").text)
    end)
  end)

  it("logs once a second of game time, on ticks 1 and 21", function()
    local run = larkbench.run{plugin = PLUGIN}
    run:tick(20)
    assert.same({"[Hello] tick 1: life 100%"}, ownLogs(run))
    run:tick(21)
    assert.same({"[Hello] tick 1: life 100%", "[Hello] tick 21: life 100%",
                 "[Hello] tick 41: life 100%"}, ownLogs(run))
  end)
end)
