-- Tests of examples/plugins/damage_meter.lua: the damage tally (all of it and this zone's), the
-- biggest hit, the last minute's series, and the kills, or the note when there are no monster
-- events.

local PLUGIN = "../plugins/damage_meter.lua"

-- The HUD lines of the last tick, in order.
local function lines(run)
  local out = {}
  for _, op in ipairs(run:ops()) do out[#out + 1] = op.text end
  return out
end

-- The kinds of the events so far, in order.
local function eventKinds(run)
  local out = {}
  for _, ev in ipairs(run:events()) do out[#out + 1] = ev.kind end
  return out
end

describe("damage meter", function()
  it("starts at zero, in the top-right corner, with no biggest hit", function()
    local run = larkbench.run{plugin = PLUGIN, entities = true}
    run:tick()
    assert.same({"damage taken 0 (this zone 0)", "last minute 0",
                 "kills 0 (0 normal, 0 magic, 0 rare, 0 unique)"}, lines(run))
    assert.equal("top-right", run:ops()[1].corner)
  end)

  it("counts hits and keeps the biggest", function()
    local run = larkbench.run{plugin = PLUGIN, entities = true}
    run:tick()
    run.world.player.hit(5)
    run:tick()
    run.world.player.hit(20)
    run:tick()
    run.world.player.hit(10)
    run:tick()
    assert.same({"damage taken 350 (this zone 350)", "biggest hit 200", "last minute 350",
                 "kills 0 (0 normal, 0 magic, 0 rare, 0 unique)"}, lines(run))
    assert.same({"damage", "damage", "damage"}, eventKinds(run))
  end)

  it("counts kills by rarity", function()
    local run = larkbench.run{plugin = PLUGIN, entities = true}
    run.world.monsters.add{rarity = "magic", dx = 400, dy = 0}
    local unique = run.world.monsters.add{rarity = "unique", dx = 0, dy = 500}
    run:tick()
    unique:kill()
    run.world.monsters.fixture(4):kill()
    run.world.monsters.fixture(1):kill()
    run:tick()
    assert.equal("kills 3 (1 normal, 0 magic, 1 rare, 1 unique)", lines(run)[3])
  end)

  it("starts this zone's tally again after a portal", function()
    local run = larkbench.run{plugin = PLUGIN, entities = true,
                              scenario = "../scenarios/damage_meter.lua"}
    run:tick(6)
    assert.equal("damage taken 250 (this zone 250)", lines(run)[1])
    run:tick() -- tick 7: the new zone begins
    assert.equal("damage taken 250 (this zone 0)", lines(run)[1])
    run:tick() -- tick 8: its first hit
    assert.same({"damage taken 350 (this zone 100)", "biggest hit 200", "last minute 350",
                 "kills 4 (1 normal, 1 magic, 1 rare, 1 unique)"}, lines(run))
    assert.contains(eventKinds(run), "zone")
  end)

  it("says so in grey when there is no entity list", function()
    local run = larkbench.run{plugin = PLUGIN, hit_every = 2}
    run:tick(2)
    assert.same({"damage taken 50 (this zone 50)", "biggest hit 50", "last minute 50",
                 "no monster events (no entity list)"}, lines(run))
    assert.equal("9A9A9AFF", run:ops()[4].colour)
  end)
end)
