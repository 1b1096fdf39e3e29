-- Tests of examples/plugins/walkable_overlay.lua: the unwalkable cells around the player
-- outlined on the map, the count of walkable ones, and the zone without a grid or a position.

local PLUGIN = "../plugins/walkable_overlay.lua"
local CELL = 250 / 23

-- The last tick's outlines and HUD lines.
local function drawn(run)
  local rects, hud = {}, {}
  for _, op in ipairs(run:ops()) do
    if op.kind == "rect" then rects[#rects + 1] = op else hud[#hud + 1] = op.text end
  end
  return rects, hud
end

describe("walkable overlay", function()
  it("counts the walkable cells around the player's cell", function()
    local run = larkbench.run{plugin = PLUGIN, terrain = "town", x = 1636, y = 2549}
    run:tick()
    local _, hud = drawn(run)
    assert.same({"cell 150,234 (grade 1): 15 of 25 cells around it walkable"}, hud)
  end)

  it("outlines each cell that cannot be walked on, one cell large, on the map", function()
    local run = larkbench.run{plugin = PLUGIN, terrain = "town", x = 1636, y = 2549}
    run:tick()
    local rects = drawn(run)
    assert.equal(25 - 15, #rects)
    for _, r in ipairs(rects) do
      assert.equal("world", r.space)
      assert.equal("FF3B30C0", r.colour)
      assert.same({CELL, CELL}, {r.x2, r.y2})
      -- on a cell's corner, within two cells of the player's
      local cx, cy = r.x / CELL, r.y / CELL
      assert.is_true(math.abs(cx - math.floor(cx + 0.5)) < 1e-9)
      assert.is_true(math.abs(cx - 150) <= 2 and math.abs(cy - 234) <= 2)
    end
  end)

  it("keeps the count but draws no outlines while the map is closed", function()
    local run = larkbench.run{plugin = PLUGIN, terrain = "town", x = 1636, y = 2549, map = false}
    run:tick()
    local rects, hud = drawn(run)
    assert.same({}, rects)
    assert.matches("15 of 25 cells", hud[1])
  end)

  local greyNotes = {
    {name = "a zone without a grid", opts = {}, note = "terrain: no grid for this zone"},
    {name = "a position that cannot be read", opts = {terrain = "town", pos_unreadable = true},
     note = "terrain: the position cannot be read"},
  }
  for _, case in ipairs(greyNotes) do
    it("says so in grey for " .. case.name, function()
      local opts = {plugin = PLUGIN}
      for k, v in pairs(case.opts) do opts[k] = v end
      local run = larkbench.run(opts)
      run:tick()
      local ops = run:ops()
      assert.equal(1, #ops)
      assert.same({case.note, "9A9A9AFF"}, {ops[1].text, ops[1].colour})
    end)
  end

  it("follows the player across the grid and into a zone without one", function()
    local run = larkbench.run{plugin = PLUGIN, terrain = "town", x = 1636, y = 2549,
                              scenario = "../scenarios/walkable_overlay.lua"}
    run:tick(2) -- six cells east
    local rects, hud = drawn(run)
    assert.equal("cell 156,234 (grade 1): 17 of 25 cells around it walkable", hud[1])
    assert.equal(8, #rects)
    run:tick() -- the position lost
    assert.equal("terrain: the position cannot be read", run:ops()[1].text)
    run:tick() -- readable again, the map closed
    rects = drawn(run)
    assert.same({}, rects)
    run:tick() -- through a portal to a zone without a grid
    assert.equal("terrain: no grid for this zone", run:ops()[1].text)
  end)
end)
