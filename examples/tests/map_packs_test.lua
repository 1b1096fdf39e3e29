-- Tests of examples/plugins/map_packs.lua: the packs ringed on the map, the landmarks dotted in
-- the colour of their kind, the routes, and what it does with the map closed or no entities.

local PLUGIN = "../plugins/map_packs.lua"

local RED, WHITE = "FF3B30FF", "FFFFFFFF"

-- The ops of the last tick of one kind, in order.
local function ofKind(run, kind)
  local out = {}
  for _, op in ipairs(run:ops()) do
    if op.kind == kind then out[#out + 1] = op end
  end
  return out
end

-- The texts of the last tick in the given colour, in order.
local function textsIn(run, colour)
  local out = {}
  for _, op in ipairs(ofKind(run, "text")) do
    if op.colour == colour then out[#out + 1] = op.text end
  end
  return out
end

describe("map packs", function()
  describe("with the entity list", function()
    it("rings the pack with the rare in red, labelled with its count and its name", function()
      local run = larkbench.run{plugin = PLUGIN, entities = true}
      run:tick()
      local first = ofKind(run, "ground_circle")[1]
      assert.equal(RED, first.colour)
      assert.equal("world", first.space)
      assert.equal(160, first.r) -- world units: half the pair's extent, and 60 around it
      assert.same({"2 (named)"}, textsIn(run, RED))
    end)

    it("rings the other packs in white", function()
      local run = larkbench.run{plugin = PLUGIN, entities = true}
      run:tick()
      assert.equal(3, #ofKind(run, "ground_circle"))
      assert.same({}, ofKind(run, "circle"))
      assert.same({"1", "1"}, textsIn(run, WHITE))
    end)

    it("dots each landmark in its kind's colour and names the map-layout ones", function()
      local run = larkbench.run{plugin = PLUGIN, entities = true}
      run:tick()
      local colours = {}
      for _, dot in ipairs(ofKind(run, "circle_filled")) do colours[#colours + 1] = dot.colour end
      -- travel, chests, encounters, quest, utility; then the two map-layout landmarks.
      assert.same({"32D0E0FF", "FFD60AFF", "AF52DEFF", "FF9500FF", "9A9A9AFF", "32D0E0FF",
                   "AF52DEFF"}, colours)
      assert.contains(textsIn(run, "32D0E0FF"), "way onward (map layout)")
      assert.contains(textsIn(run, "AF52DEFF"), "arena (map layout)")
    end)

    it("draws each route as an open line, with its kind and length", function()
      local run = larkbench.run{plugin = PLUGIN, entities = true}
      run:tick()
      -- Two routes of 5 points: 4 legs each, and no leg back from the destination to the start.
      local legs = ofKind(run, "line")
      assert.equal(8, #legs)
      assert.same({}, ofKind(run, "poly"))
      for i = 2, 4 do
        assert.same({legs[i - 1].x2, legs[i - 1].y2}, {legs[i].x, legs[i].y})
      end
      assert.contains(textsIn(run, "32D0E0FF"), "travel 440")
      assert.contains(textsIn(run, "FFD60AFF"), "chests 470")
      assert.same({}, ofKind(run, "hud.print"))
    end)
  end)

  it("draws nothing while the map is closed", function()
    local run = larkbench.run{plugin = PLUGIN, entities = true, map = false}
    run:tick()
    assert.same({}, run:ops())
  end)

  it("says why there are no routes when the entity list cannot be read", function()
    local run = larkbench.run{plugin = PLUGIN}
    run:tick()
    local ops = run:ops()
    assert.equal(1, #ops)
    assert.equal("hud.print", ops[1].kind)
    assert.equal("routes: waiting for entities", ops[1].text)
  end)

  it("follows packs that form and lose their rare", function()
    local run = larkbench.run{plugin = PLUGIN, entities = true,
                              scenario = "../scenarios/map_packs.lua"}
    run:tick(2) -- a magic pair walks in: a white pack of two
    assert.contains(textsIn(run, WHITE), "2")
    run:tick() -- the rare dies: no red pack is left
    assert.same({}, textsIn(run, RED))
    run:tick() -- the map closed
    assert.same({}, run:ops())
  end)
end)
