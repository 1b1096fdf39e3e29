-- Tests of examples/plugins/flask_helper.lua: when it drinks, when it waits, and each reason it
-- does not press. Run them with
--   larkbench test examples/tests/flask_helper_test.lua

local PLUGIN = "../plugins/flask_helper.lua"

-- The texts the plugin drew on the last tick, in order.
local function texts(run)
  local out = {}
  for _, op in ipairs(run:ops()) do out[#out + 1] = op.text end
  return out
end

describe("flask helper", function()
  it("leaves a healthy character alone", function()
    local run = larkbench.run{plugin = PLUGIN, life = 80, allow_keys = true}
    run:tick()
    assert.same({}, run:ops())
    assert.same({}, run:attempts())
    assert.equal("ok", run:status())
  end)

  it("does nothing while the game cannot be read", function()
    local run = larkbench.run{plugin = PLUGIN, life = 10, allow_keys = true, not_ok = true}
    run:tick()
    assert.same({}, run:ops())
    assert.same({}, run:attempts())
  end)

  describe("below half life", function()
    it("drinks the life flask and says so in green", function()
      local run = larkbench.run{plugin = PLUGIN, life = 40, allow_keys = true}
      run:tick()
      assert.same({"1"}, run:taps())
      local op = run:ops()[1]
      assert.equal("hud.print", op.kind)
      assert.equal("flask: drank slot 1 at 40% life", op.text)
      assert.equal("34C759FF", op.colour) -- green
      assert.contains(run:logs(), 'plugins: flask_helper.lua pressed "1"')
    end)

    it("waits a second of game time after a press, then drinks again", function()
      local run = larkbench.run{plugin = PLUGIN, life = 40, allow_keys = true}
      run:tick()
      run:tick()
      assert.same({"flask: waiting"}, texts(run))
      run:tick(19) -- ticks 3 to 21: still the 20 ticks of waiting
      assert.same({"flask: waiting"}, texts(run))
      assert.same({"1"}, run:taps())
      run:tick() -- tick 22
      assert.same({"1", "1"}, run:taps())
      assert.same({"flask: drank slot 1 at 40% life"}, texts(run))
    end)

    it("does not drink while a flask effect runs", function()
      local run = larkbench.run{plugin = PLUGIN, life = 40, allow_keys = true, buffs = true}
      run:tick()
      assert.same({"flask: already drinking"}, texts(run))
      assert.same({}, run:attempts())
    end)

    it("says so in orange when the belt has no life flask", function()
      local run = larkbench.run{plugin = PLUGIN, life = 40, allow_keys = true, no_flasks = true}
      run:tick()
      local op = run:ops()[1]
      assert.equal("flask: no life flask to drink", op.text)
      assert.equal("FF9500FF", op.colour) -- orange
      assert.same({}, run:attempts())
    end)

    it("does not press a life flask whose charges are used up", function()
      local run = larkbench.run{plugin = PLUGIN, life = 40, allow_keys = true}
      run.world.flasks.set{{slot = 1, kind = "life", charges = 5, per_use = 10}}
      run:tick()
      assert.same({"flask: no life flask to drink"}, texts(run))
      assert.same({}, run:taps())
    end)
  end)

  describe("a refused press", function()
    -- Each refusal reaches the plugin as its reason, which it draws in red.
    local cases = {
      {name = "without the key permission", opts = {}, code = "master",
       reason = 'the master switch "Plugins may press keys" is off'},
      {name = "when the game has no focus", opts = {allow_keys = true, focused = false},
       code = "focus", reason = "focus"},
    }
    for _, case in ipairs(cases) do
      it(case.name, function()
        local opts = {plugin = PLUGIN, life = 40}
        for k, v in pairs(case.opts) do opts[k] = v end
        local run = larkbench.run(opts)
        run:tick()
        local attempt = run:attempts()[1]
        assert.equal("keys.tap", attempt.call)
        assert.equal("1", attempt.key)
        assert.is_false(attempt.ok)
        assert.equal(case.code, attempt.code)
        assert.same({}, run:taps())
        local op = run:ops()[1]
        assert.equal("flask: " .. attempt.reason, op.text)
        assert.matches(case.reason, op.text)
        assert.equal("FF3B30FF", op.colour) -- red
      end)
    end
  end)

  it("drinks again in a fight once the effect is over and then finds the belt dry", function()
    -- The scenario of examples/scenarios/flask_helper.lua: a hit, a drink that heals and starts
    -- the effect, a second hit while it runs, the effect over, and by then an empty flask.
    local run = larkbench.run{plugin = PLUGIN, allow_keys = true,
                              scenario = "../scenarios/flask_helper.lua"}
    run:tick(2)
    assert.same({"1"}, run:taps())
    run:tick(23) -- tick 25: the hit, with the effect still running
    assert.same({"flask: already drinking"}, texts(run))
    run:tick(5) -- tick 30: the effect is over, and the belt read since is dry
    assert.same({"flask: no life flask to drink"}, texts(run))
    assert.same({"1"}, run:taps())
  end)
end)
