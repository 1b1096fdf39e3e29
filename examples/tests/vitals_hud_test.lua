-- Tests of examples/plugins/vitals_hud.lua: the three bars, the corner's level and area lines,
-- and what it draws when the game, a panel, the shield or the level cannot be read.

local PLUGIN = "../plugins/vitals_hud.lua"

-- The texts drawn on the last tick, in order, and the HUD lines alone.
local function texts(run)
  local all, hud = {}, {}
  for _, op in ipairs(run:ops()) do
    if op.text then all[#all + 1] = op.text end
    if op.kind == "hud.print" then hud[#hud + 1] = op.text end
  end
  return all, hud
end

-- The colour of the fill of the bar whose label starts with name (the second rect_filled
-- before its text).
local function fillColour(run, name)
  local ops = run:ops()
  for i, op in ipairs(ops) do
    if op.kind == "text" and op.text:find("^" .. name .. " ") then return ops[i - 1].colour end
  end
end

describe("vitals hud", function()
  it("draws life, mana and shield bars and the level in the corner", function()
    local run = larkbench.run{plugin = PLUGIN}
    run:tick()
    local all, hud = texts(run)
    assert.same({"life 1000 / 1000", "mana 1000 / 1000", "shield 1000 / 1000"},
                {all[1], all[2], all[3]})
    assert.equal(1, #hud)
    assert.matches("^level 92, %d+%.%d%% to 93$", hud[1])
    assert.equal("top-right", run:ops()[#run:ops()].corner)
    assert.equal("34C759FF", fillColour(run, "life")) -- green
    assert.equal("4C90D9FF", fillColour(run, "mana")) -- blue
  end)

  it("turns the life bar red below 35%", function()
    local run = larkbench.run{plugin = PLUGIN, life = 30}
    run:tick()
    assert.equal("FF3B30FF", fillColour(run, "life"))
    local fill = run:ops()[2]
    assert.equal(300 * 30 / 100, fill.x2) -- a rectangle's width is its x2
  end)

  it("draws no shield bar when the shield cannot be read", function()
    local run = larkbench.run{plugin = PLUGIN, shield = -1}
    run:tick()
    local all = texts(run)
    assert.is_nil(fillColour(run, "shield"))
    assert.equal("mana 1000 / 1000", all[2])
    assert.does_not.contain(all, "shield 0 / 0")
  end)

  describe("the level line", function()
    local cases = {
      {name = "when the level cannot be read", level = 0, line = "level unknown"},
      {name = "at the level cap", level = 100, line = "level 100 (the cap)"},
    }
    for _, case in ipairs(cases) do
      it("says so " .. case.name, function()
        local run = larkbench.run{plugin = PLUGIN, level = case.level}
        run:tick()
        local _, hud = texts(run)
        assert.same({case.line}, hud)
      end)
    end
  end)

  it("says the game cannot be read instead of drawing full bars", function()
    local run = larkbench.run{plugin = PLUGIN, not_ok = true}
    run:tick()
    local ops = run:ops()
    assert.equal(1, #ops)
    assert.equal("vitals: the game cannot be read", ops[1].text)
    assert.equal("9A9A9AFF", ops[1].colour) -- grey
  end)

  describe("a big panel", function()
    it("hides the bars while it is known to be open", function()
      local run = larkbench.run{plugin = PLUGIN, panel_open = true}
      run:tick()
      local all = texts(run)
      assert.equal(1, #all)
      assert.matches("^level ", all[1])
    end)

    it("hides nothing while its state is unknown", function()
      local run = larkbench.run{plugin = PLUGIN, panel_open = true, panel_unknown = true}
      run:tick()
      assert.equal("34C759FF", fillColour(run, "life"))
    end)
  end)

  it("says the area is loading, then names the new one", function()
    local run = larkbench.run{plugin = PLUGIN, zone_at = 2}
    run:tick(2)
    local _, hud = texts(run)
    assert.equal("area: loading", hud[2])
    run:tick(2) -- tick 4: the new area begins
    _, hud = texts(run)
    assert.equal("new area 45803", hud[2])
    assert.equal("FFD60AFF", run:ops()[#run:ops()].colour) -- yellow
    run:tick()
    _, hud = texts(run)
    assert.equal(1, #hud)
  end)

  it("follows a stretch of play", function()
    local run = larkbench.run{plugin = PLUGIN, scenario = "../scenarios/vitals_hud.lua"}
    run:tick(2)
    assert.equal("FF3B30FF", fillColour(run, "life")) -- hit to 30%
    run:tick() -- the panel open
    assert.is_nil(fillColour(run, "life"))
    run:tick(4) -- tick 7: the level up to the cap
    local _, hud = texts(run)
    assert.equal("level 100 (the cap)", hud[1])
    run:tick() -- the game lost
    assert.same({"vitals: the game cannot be read"}, (texts(run)))
    assert.same({}, run:errors())
  end)
end)
