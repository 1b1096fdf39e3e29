-- Tests of examples/plugins/override_demo.lua: the session f9 begins, the plugin ending it after
-- three ticks, esc ending it at once, and each refusal drawn in red.

local PLUGIN = "../plugins/override_demo.lua"
local SUPPRESSED = "override: w is suppressed (hold esc to end it)"

-- The HUD lines of the last tick.
local function lines(run)
  local out = {}
  for _, op in ipairs(run:ops()) do out[#out + 1] = op.text end
  return out
end

-- How many times the output so far says text (a plain search).
local function count(output, text)
  local n, at = 0, 1
  while true do
    local s, e = output:find(text, at, true)
    if not s then return n end
    n, at = n + 1, e + 1
  end
end

describe("override demo", function()
  it("does nothing until f9 is pressed", function()
    local run = larkbench.run{plugin = PLUGIN, allow_override = true, allow_keys = true}
    run:tick(2)
    assert.same({}, run:ops())
    assert.same({}, run:attempts())
  end)

  describe("on f9", function()
    it("suppresses w for three ticks, then hands control back itself", function()
      local run = larkbench.run{plugin = PLUGIN, allow_override = true, allow_keys = true,
                                pressed_keys = "f9", held_keys = "w"}
      run:tick()
      local begin = run:attempts()[1]
      assert.same({"override.begin", "started", 1500}, {begin.call, begin.outcome, begin.ms})
      assert.same({"w"}, begin.suppress)
      for _ = 1, 3 do
        assert.same({SUPPRESSED}, lines(run))
        assert.equal("FF9500FF", run:ops()[1].colour) -- orange
        run:tick()
      end
      assert.same({"override: handed back"}, lines(run))
      assert.contains(run:logs(), "plugins: OVERRIDE END (override_demo.lua) — the plugin ended " ..
                      "it, 3 counter-release(s) sent")
      run:tick()
      assert.same({}, run:ops())
      assert.equal(3, count(run:output(), 'COUNTER-RELEASE "w"'))
    end)

    it("ends the session at once when the user holds esc", function()
      local run = larkbench.run{plugin = PLUGIN, allow_override = true, allow_keys = true,
                                pressed_keys = "f9", held_keys = "w,esc"}
      run:tick(2)
      assert.same({}, run:ops())
      assert.matches("OVERRIDE END %(override_demo%.lua%) — esc was held", run:output())
    end)

    it("is refused a second session within 3 s of the first", function()
      local run = larkbench.run{plugin = PLUGIN, allow_override = true, allow_keys = true,
                                scenario = "../scenarios/override_demo.lua"}
      run:tick(3)
      assert.same({SUPPRESSED}, lines(run)) -- esc held on tick 3 ends it after this pass
      run:tick()
      assert.same({}, run:ops())
      run:tick() -- f9 again
      local second = run:attempts()[2]
      assert.same({"refused", "begin"}, {second.outcome, second.code})
      assert.same({"override refused: " .. second.reason}, lines(run))
      assert.matches("^override is cooling down", second.reason)
    end)
  end)

  it("draws the refusal in red without the override permission", function()
    local run = larkbench.run{plugin = PLUGIN, pressed_keys = "f9"}
    run:tick()
    local op = run:ops()[1]
    assert.equal("override refused: the master switch \"Plugins may override my input\" is off " ..
                 "(Plugins tab of the F11 menu, at the top)", op.text)
    assert.equal("FF3B30FF", op.colour)
    assert.is_false(run:attempts()[1].ok)
  end)
end)
