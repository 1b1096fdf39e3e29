---@meta larkbench.scenario
-- Editor annotations for larkbench scenarios (the files --scenario runs), in the Lua language
-- server's format: the two hooks a scenario defines, the attempt record on_input gets, the world
-- table with its functions, and the monster handle. A scenario is not a plugin: it has none of
-- the plugin API, so this file lives apart from types/ and a plugin's editor setup never loads
-- it (see PLUGINS.md, "Editor annotations"). PLUGINS.md's "Scripting the world" is the reference
-- these lines summarise. The file is never run: it only declares.

------------------------------------------------------------------------------------------------
-- Shapes of the arguments
------------------------------------------------------------------------------------------------

---A key name as skylark writes it: "1".."0", "a".."z", "f1".."f12", "esc", "space", ...
---@alias scenario.Key string

---@alias scenario.Rarity "normal"|"magic"|"rare"|"unique"

---The flags of the scripted game, by flag name with _ for -. Each value is read exactly as the
---flag's text would be; a value the flag refuses is an error of the scenario.
---@class scenario.Flags
---@field life number? percent of the current maximum
---@field mana number? percent
---@field shield number? percent; -1 = unreadable
---@field x number? the player's world position
---@field y number?
---@field level integer? 0 = unknown, at most 100
---@field xp integer?
---@field focused boolean?
---@field map boolean?
---@field tac boolean?
---@field panel_open boolean?
---@field panel_unknown boolean?
---@field not_ok boolean? the game cannot be read at all
---@field pos_unreadable boolean?
---@field buffs boolean? the fixture's buff list
---@field buffs_unknown boolean?
---@field no_flasks boolean?
---@field stats boolean? the fixture's character sheet
---@field entities boolean? the entity fixture
---@field movement boolean?
---@field damage integer? life off every monster each tick, counted from the tick it was set
---@field hit_every integer? a 5% hit every n ticks, counted from the tick it was set
---@field boss_dist number?
---@field ability_at integer? the rare's cast, n ticks after the tick it was set
---@field ability_every integer?
---@field anim_len number? seconds
---@field idle_ms integer?
---@field mouse_x number?
---@field mouse_y number?
---@field mouse_buttons string? "left,right"
---@field held_keys string? "w,esc"
---@field entity_rules boolean?
---@field hide_hidden boolean?
---@field terrain string? "town", "large", a path to a .terrain.gz, or "" for none

---A monster row to add. Every field is optional.
---@class scenario.NewMonster
---@field rarity scenario.Rarity? "normal" when absent
---@field dx number? offset from the player (0)
---@field dy number? (0)
---@field life integer? (120)
---@field life_max integer? (150)
---@field es integer? (0)
---@field es_max integer? (0)
---@field name string? ("")
---@field asleep boolean? (false)
---@field hostile boolean? (true)

---One buff of world.buffs.set.
---@class scenario.Buff
---@field name string
---@field time_left number? seconds
---@field total_time number? seconds
---@field permanent boolean?
---@field charges integer?

---One flask of world.flasks.set.
---@class scenario.Flask
---@field slot integer 1 and up
---@field kind "life"|"mana"
---@field charges integer?
---@field per_use integer?
---@field path string?

---The switches world.host.grant sets: for each kind named, the master switch and then each
---running plugin's own permission.
---@class scenario.Grant
---@field keys boolean?
---@field mouse boolean?
---@field override boolean?

---A cast window of monster:cast.
---@class scenario.Cast
---@field skill string? ("Fixture Overhead Smash")
---@field ms number? its length, rounded up to whole 50 ms ticks, at least one (1800)
---@field at_me boolean? (true)
---@field dest_x number? the landing point in world coordinates: both or neither
---@field dest_y number?

------------------------------------------------------------------------------------------------
-- The attempt record and the hooks
------------------------------------------------------------------------------------------------

---One input attempt a plugin made in the tick.
---@class scenario.Attempt
---@field call "keys.tap"|"mouse.move"|"mouse.click"|"override.begin"
---@field plugin string the file of the plugin that made it
---@field ok boolean sent, a duplicate, or a session started
---@field outcome "sent"|"duplicate"|"started"|"refused"|"failed"
---@field code string the refusal's short code ("master", "perm", "cooldown", ...); "" when ok
---@field reason string the text the plugin got back; "" when ok
---@field key scenario.Key? keys.tap
---@field button string? mouse.click
---@field x number? mouse.move, mouse.click, and override.begin when it steers
---@field y number?
---@field ms number? override.begin
---@field hold scenario.Key[]? override.begin
---@field suppress scenario.Key[]? override.begin
---@field steer boolean? override.begin

---Called at the start of tick t (1 to --ticks), before the plugins' pass: what it changes is what
---the plugins read in tick t. 50 ms.
---@type fun(t: integer, world: scenario.World)?
on_tick = nil

---Called after tick t's block is printed, once for each input attempt of tick t, sent or refused:
---what it changes shows from tick t + 1. 50 ms.
---@type fun(attempt: scenario.Attempt, world: scenario.World)?
on_input = nil

------------------------------------------------------------------------------------------------
-- The world table: handed to the hooks (never there at the top level)
------------------------------------------------------------------------------------------------

---@class scenario.World
---@field player scenario.Player
---@field monsters scenario.Monsters
---@field buffs scenario.Buffs
---@field flasks scenario.Flasks
---@field host scenario.Host
local world = {}

---Sets flags of the scripted game: world.set{life = 35, hit_every = 2}.
---@param flags scenario.Flags
function world.set(flags) end

---A portal now (from on_input: on the next tick): the area reads 0 for two ticks, then a new zone.
function world.zone() end

---A fresh press of each key, answered by input.pressed in this tick (from on_input: the next).
---@param ... scenario.Key
function world.press(...) end

---Holds each key down (input.down) until released.
---@param ... scenario.Key
function world.hold(...) end

---Lets each key go.
---@param ... scenario.Key
function world.release(...) end

---The player.
---@class scenario.Player
world.player = {}

---Life down by pct percent of the maximum (0 or more); to 0 is a death.
---@param pct number
function world.player.hit(pct) end

---Life up by pct percent of the maximum, at most to the maximum.
---@param pct number
function world.player.heal(pct) end

---A new maximum life, 1 to 2^31-1; the current life is kept, and cut to it.
---@param life integer
function world.player.max(life) end

---The monster rows.
---@class scenario.Monsters
world.monsters = {}

---A new row after the fixture's (IDs 101, 102, ... in order added), and a handle on it.
---@param monster scenario.NewMonster
---@return scenario.Monster
function world.monsters.add(monster) end

---A handle on the fixture's row with that ID (1-3 normal, 4 the rare, 10-15 objects, 16 the
---carrier, 20 and 21 the sleeping pack).
---@param id integer
---@return scenario.Monster
function world.monsters.fixture(id) end

---The buff list.
---@class scenario.Buffs
world.buffs = {}

---The buff list from now on; world.buffs.set{} empties it.
---@param list scenario.Buff[]
function world.buffs.set(list) end

---The flask belt.
---@class scenario.Flasks
world.flasks = {}

---The belt from now on; the host reads it every 500 ms, so it shows at the next read.
---@param list scenario.Flask[]
function world.flasks.set(list) end

---The host: switches, permissions, settings, the input device.
---@class scenario.Host
world.host = {}

---@param switches scenario.Grant
function world.host.grant(switches) end

---Switches a loaded plugin of the folder off.
---@param file string "flask_helper.lua"
function world.host.disable(file) end

---Switches a loaded plugin of the folder on.
---@param file string
function world.host.enable(file) end

---A settings-file section: enabled, allow_keys, allow_mouse, allow_override and ["set.ID"], each a
---text as the file holds it.
---@param file string
---@param section table<string, string>
function world.host.apply(file, section) end

---"Reload all": the folder is loaded again once the scenario's call returns.
function world.host.reload() end

---The input device: "ok", "failing" (every send fails) or "absent" (no device).
---@param state "ok"|"failing"|"absent"
function world.host.sink(state) end

------------------------------------------------------------------------------------------------
-- A monster handle: call its methods with a colon
------------------------------------------------------------------------------------------------

---@class scenario.Monster
---@field id integer the row's ID
local monster = {}

---Moves the row by dx, dy world units.
---@param dx number
---@param dy number
function monster:move(dx, dy) end

---Takes n life off the row.
---@param n integer
function monster:hit(n) end

---Life 0, not alive: a death.
function monster:kill() end

---Gone from the list without a death (at 15% life or less the historian infers one).
function monster:vanish() end

---Whether the row's detail goes unread (no life, actor or cast fields).
---@param on boolean? true when absent
function monster:stale(on) end

---A cast window from this tick.
---@param cast scenario.Cast
function monster:cast(cast) end
