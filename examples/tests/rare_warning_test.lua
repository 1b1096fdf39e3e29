-- Tests of examples/plugins/rare_warning.lua: the label over the nearest rare, the warning while
-- it casts (aimed at the player or not, with a landing point or not), and the rare out of reach.

local PLUGIN = "../plugins/rare_warning.lua"
local ULMARCH = "Ulmarch, the Fixture Warden"

-- The ops of the last tick by kind and space: "text", "hud.print", "ground_circle/camera"...
local function byKind(run)
  local out = {}
  for _, op in ipairs(run:ops()) do
    local key = op.kind .. (op.space == "screen" and "" or "/" .. op.space)
    out[key] = op
  end
  return out
end

describe("rare warning", function()
  it("says so in grey when there is no entity list", function()
    local run = larkbench.run{plugin = PLUGIN}
    run:tick()
    assert.same({"rare warning: no entity list"}, {run:ops()[1].text})
    assert.equal(1, #run:ops())
    assert.equal("9A9A9AFF", run:ops()[1].colour)
  end)

  it("draws nothing when the rare is out of reach", function()
    local run = larkbench.run{plugin = PLUGIN, entities = true, boss_dist = 2000}
    run:tick()
    assert.same({}, run:ops())
  end)

  it("labels the rare above its head while it does not cast", function()
    local run = larkbench.run{plugin = PLUGIN, entities = true}
    run:tick()
    local label = byKind(run)["text/camera"]
    assert.equal(ULMARCH, label.text)
    assert.equal("FF9500FF", label.colour) -- orange
    assert.equal(1, #run:ops())
  end)

  it("labels a monster without a name by the end of its path", function()
    local run = larkbench.run{plugin = PLUGIN, entities = true, boss_dist = 2000}
    run.world.monsters.add{rarity = "unique", dx = 100, dy = 0}
    run:tick()
    local label = byKind(run)["text/camera"].text
    assert.not_equal("", label)
    assert.is_nil(label:find("/", 1, true))
  end)

  describe("while the rare casts", function()
    it("warns how long until it lands, that it is aimed at the player, and where", function()
      local run = larkbench.run{plugin = PLUGIN, entities = true, ability_at = 2, anim_len = 0.1}
      run:tick(2)
      local ops = byKind(run)
      assert.equal(ULMARCH .. ": Fixture Overhead Smash in 0.10 s", ops.text.text)
      assert.equal("aimed at you: move!", ops["hud.print"].text)
      local ring = ops["ground_circle/camera"]
      assert.same({1030, 1000, 24}, {ring.x, ring.y, ring.r})
      run:tick()
      assert.equal(ULMARCH .. ": Fixture Overhead Smash in 0.05 s", byKind(run).text.text)
      run:tick() -- the cast is over
      assert.equal(ULMARCH, byKind(run)["text/camera"].text)
      assert.equal("cast", run:events()[1].kind)
    end)

    it("rings a landing point beside the player without telling it to move", function()
      local run = larkbench.run{plugin = PLUGIN, entities = true}
      run.world.monsters.fixture(4):cast{skill = "Fixture Ground Slam", ms = 100, at_me = false,
                                         dest_x = 1100, dest_y = 1200}
      run:tick()
      local ops = byKind(run)
      assert.matches("Fixture Ground Slam in", ops.text.text)
      assert.is_nil(ops["hud.print"])
      local ring = ops["ground_circle/camera"]
      assert.same({1100, 1200}, {ring.x, ring.y})
    end)

    it("draws no ring for a cast without a landing point", function()
      local run = larkbench.run{plugin = PLUGIN, entities = true}
      run.world.monsters.fixture(4):cast{skill = "Fixture Howl", ms = 50}
      run:tick()
      local ops = byKind(run)
      assert.equal(ULMARCH .. ": Fixture Howl in 0.05 s", ops.text.text)
      assert.equal("aimed at you: move!", ops["hud.print"].text)
      assert.is_nil(ops["ground_circle/camera"])
    end)

    it("looks past a rare whose detail went unread (it is not known to be alive)", function()
      local run = larkbench.run{plugin = PLUGIN, entities = true, ability_at = 1}
      run.world.monsters.fixture(4):stale()
      run:tick()
      assert.same({}, run:ops())
    end)
  end)

  it("follows the rare out of reach and a unique that comes and goes", function()
    local run = larkbench.run{plugin = PLUGIN, entities = true,
                              scenario = "../scenarios/rare_warning.lua"}
    run:tick(6) -- the rare walks away, a unique walks in
    assert.equal("The Scripted One", byKind(run)["text/camera"].text)
    run:tick() -- the unique is gone
    assert.same({}, run:ops())
    assert.same({}, run:errors())
  end)
end)
