-- Tests of examples/plugins/settings_demo.lua: the readout drawn with its settings' values, the
-- toggle key that writes a setting, and settings changed before and during a run.

local PLUGIN = "../plugins/settings_demo.lua"

-- The HUD lines of the last tick, and the title.
local function drawn(run)
  local hud, title = {}, nil
  for _, op in ipairs(run:ops()) do
    if op.kind == "hud.print" then hud[#hud + 1] = op else title = op end
  end
  return hud, title
end

describe("settings demo", function()
  it("draws with the defaults", function()
    local run = larkbench.run{plugin = PLUGIN, life = 70, mana = 40}
    run:tick()
    local hud, title = drawn(run)
    assert.same({"life 70%", "mana 40%"}, {hud[1].text, hud[2].text})
    assert.equal("top-right", hud[1].corner)
    -- orange, with the opacity 0.8 as its alpha byte
    assert.equal("FF9500CC", hud[1].colour)
    assert.same({"Settings Demo", 18, "FF9500CC"}, {title.text, title.size, title.colour})
  end)

  it("reads every setting's default back", function()
    local run = larkbench.run{plugin = PLUGIN}
    local got = {}
    for _, id in ipairs({"size", "opacity", "show_mana", "colour", "corner", "toggle"}) do
      got[id] = run:setting(id)
    end
    assert.same({size = 18, opacity = 0.8, show_mana = true, colour = "FF9500",
                 corner = "top-right", toggle = "f9"}, got)
  end)

  it("hides the mana line when the toggle key is pressed, and keeps it hidden", function()
    local run = larkbench.run{plugin = PLUGIN, pressed_keys = "f9"}
    run:tick()
    local hud = drawn(run)
    assert.equal(1, #hud)
    assert.is_false(run:setting("show_mana"))
    run:tick()
    assert.equal(1, #(drawn(run)))
  end)

  it("shows it again on a second press", function()
    local run = larkbench.run{plugin = PLUGIN}
    run.world.press("f9")
    run:tick()
    run.world.press("f9")
    run:tick()
    assert.is_true(run:setting("show_mana"))
    assert.equal(2, #(drawn(run)))
  end)

  it("takes a value set before the first tick, clamped into its range", function()
    local run = larkbench.run{plugin = PLUGIN, set = {size = 30}}
    run:tick()
    local _, title = drawn(run)
    assert.equal(30, title.size)
    local big = larkbench.run{plugin = PLUGIN, set = {size = 100}}
    assert.equal(48, big:setting("size"))
  end)

  it("follows the tab's changes, and keeps them over a reload", function()
    local run = larkbench.run{plugin = PLUGIN, set = {size = 30},
                              scenario = "../scenarios/settings_demo.lua"}
    run:tick(2) -- the corner and the colour changed
    local hud = drawn(run)
    assert.same({"bottom-left", "32D0E0CC"}, {hud[1].corner, hud[1].colour})
    run:tick(2) -- tick 4: f9 was pressed, then the folder reloaded
    hud = drawn(run)
    assert.equal(1, #hud)
    assert.equal("bottom-left", hud[1].corner)
    assert.same({30, false}, {run:setting("size"), run:setting("show_mana")})
    assert.equal("ok", run:status())
  end)
end)
