---@meta skylark
-- Editor annotations for skylark plugins, in the Lua language server's format: every table and
-- function the host installs in a plugin's state, the records they return, the hooks a plugin
-- defines and its manifest. Point the language server at this folder (see README.md, "Writing a
-- plugin"); PLUGINS.md is the reference these lines summarise. The file is never run: it only
-- declares.

------------------------------------------------------------------------------------------------
-- Shared shapes
------------------------------------------------------------------------------------------------

---A colour: "RRGGBB", "RRGGBBAA", "#RRGGBB", a name (white black grey gray red green blue yellow
---orange cyan purple pink), or a number 0xRRGGBBAA. Absent or nil is opaque white.
---@alias skylark.Colour string|integer

---A flat list of numbers {x1, y1, x2, y2, ...}: 2 to 512 points.
---@alias skylark.Points number[]

---A key name as skylark writes it: "1".."0", "a".."z", "f1".."f12", "esc", "space", "lctrl", ...
---(keys.known() lists all 72).
---@alias skylark.Key string

---@alias skylark.Button "left"|"right"|"middle"

---@alias skylark.Rarity ""|"normal"|"magic"|"rare"|"unique"

---A landmark kind: "" for anything that is no landmark.
---@alias skylark.PoiKind ""|"travel"|"chests"|"encounters"|"quest"|"utility"

---@alias skylark.EventKind "appeared"|"died"|"cast"|"damage"|"player_died"|"zone"

---@alias skylark.Element "fire"|"cold"|"lightning"|"light"|"chaos"

------------------------------------------------------------------------------------------------
-- Records: fresh tables on every call; keys listed in the order the host sets them
------------------------------------------------------------------------------------------------

---One entity row (a monster, an object, a landmark): 47 keys, always all present.
---@class skylark.Entity
---@field addr number identity of the entity in the game (with id, stable from tick to tick)
---@field path string metadata path, at most its first 128 characters
---@field x number world position
---@field y number world position
---@field rarity skylark.Rarity
---@field alive boolean
---@field is_monster boolean
---@field id number the game's entity id
---@field class string the game's class: "Monster", "Waypoint", "Chest", ... or ""
---@field z number height in world units
---@field dist number distance from the player in world units
---@field hostile boolean
---@field is_named boolean it carries a proper name (name), as rare monsters do
---@field name string display name; may be ""
---@field asleep boolean not yet awake (an unspawned pack)
---@field targetable boolean
---@field targetable_ok boolean targetable was read
---@field hp number
---@field hp_max number
---@field es number energy shield
---@field es_max number
---@field life_ok boolean hp, hp_max, es, es_max were read
---@field using_ability boolean casting or using a skill now
---@field is_moving boolean
---@field bearing number facing angle in radians
---@field bearing_ok boolean
---@field dest_x number movement destination
---@field dest_y number
---@field dest_ok boolean
---@field move_speed number 0 when standing
---@field move_ok boolean
---@field anim_id number the playing animation; -1 when none
---@field anim_len number seconds
---@field anim_elapsed number seconds of it already played; a cast ends when it reaches anim_len
---@field actor_ok boolean the actor fields (ability, movement, animation, cast) were read
---@field cast_at_me boolean the current cast targets the player
---@field cast_dest_x number where the current cast lands
---@field cast_dest_y number
---@field cast_dest_ok boolean
---@field cast_radius number area radius of its skill, world units
---@field cast_radius_ok boolean
---@field cast_skill string its skill's name (may be set while not casting)
---@field cast_skill_live string the skill being cast now; "" when not casting
---@field detailed boolean the full read was done (else life, actor and cast fields were not read)
---@field poi_kind skylark.PoiKind
---@field remembered boolean remembered from an earlier sighting, not read this tick
---@field approximate boolean the position is approximate (a map-layout landmark)

---A pack of monsters, from entities.packs.
---@class skylark.Pack
---@field count number members
---@field x number mean position of the members
---@field y number
---@field min_x number
---@field min_y number
---@field max_x number
---@field max_y number
---@field rarest skylark.Rarity rarity of the rarest member
---@field named boolean some member is named
---@field hp number sums over the members whose life was read
---@field hp_max number
---@field es number
---@field es_max number
---@field casting number members using an ability
---@field nearest_dist number the nearest member's distance
---@field members number[] the members' addr, ascending

---A route to show on the map, from routes.all.
---@class skylark.Route
---@field kind skylark.PoiKind kind of destination: "travel", "chests", ...
---@field length number world units
---@field points skylark.Points the polyline, start first
---@field target_x number the last point
---@field target_y number

---A buff on the player, from buffs.all.
---@class skylark.Buff
---@field name string internal name, compared exactly ("frenzy_charge")
---@field time_left number seconds
---@field total_time number seconds
---@field permanent boolean the times mean nothing then
---@field charges number

---A flask on the belt, from flasks.all and flasks.for_kind.
---@class skylark.Flask
---@field key skylark.Key "1" to "9" for slots 1 to 9, "" for any other slot
---@field slot number belt slot, from 1
---@field kind "life"|"mana"
---@field charges number
---@field per_use number
---@field path string item metadata path
---@field uses number charges ÷ per_use rounded down; 0 when per_use is below 1

---One resistance of the character sheet.
---@class skylark.Res
---@field value number percent; may be negative
---@field cap number always 0: the sheet carries no caps
---@field cap_known boolean always false
---@field ok boolean the resistances were read

---The character sheet, from stats.all.
---@class skylark.Sheet
---@field hp_max number
---@field mana_max number
---@field es_max number
---@field armour number
---@field evasion number
---@field evasion_ok boolean
---@field str number
---@field dex number
---@field int number
---@field spirit number
---@field spirit_reserved number
---@field spirit_ok boolean
---@field res_disagreed boolean the game's sources for the resistances disagreed
---@field move_speed_pct number
---@field item_rarity number
---@field item_quantity number
---@field kill_count number
---@field kill_count_ok boolean
---@field fresh boolean true only in the tick whose read re-read the sheet (at most every 2 s)
---@field fire skylark.Res
---@field cold skylark.Res
---@field lightning skylark.Res
---@field chaos skylark.Res

---One event of the history: 15 keys, always all present.
---@class skylark.Event
---@field kind skylark.EventKind
---@field at number seconds on the historian's clock
---@field addr number the monster's addr (0 when not a monster event)
---@field id number
---@field name string
---@field path string
---@field class string
---@field rarity skylark.Rarity
---@field x number
---@field y number
---@field skill string the cast's skill ("cast" only)
---@field at_me boolean the cast aims at the player ("cast" only)
---@field amount number life plus energy shield lost ("damage" only)
---@field inferred boolean the death was inferred from a disappearance ("died" only)
---@field zone number the area id

---Kills by rarity.
---@class skylark.Rarities
---@field normal number
---@field magic number
---@field rare number
---@field unique number

---The running totals of the event history; the _zone ones restart in every zone.
---@class skylark.Tally
---@field kills number
---@field kills_zone number
---@field casts number
---@field casts_zone number
---@field casts_at_me number
---@field casts_at_me_zone number
---@field appeared number
---@field appeared_zone number
---@field deaths number the player's deaths
---@field deaths_zone number
---@field damage_taken number
---@field damage_taken_zone number
---@field zone_start number when the current zone began (seconds)
---@field zone_elapsed number seconds in the current zone
---@field kills_by_rarity skylark.Rarities
---@field kills_by_rarity_zone skylark.Rarities

---One visited zone; the current one is the last.
---@class skylark.Zone
---@field zone number the area id
---@field entered_at number
---@field elapsed number
---@field kills number
---@field damage_taken number
---@field deaths number
---@field casts_at_me number
---@field rares_seen number
---@field uniques_seen number

---Per-second counts of the last 60 seconds, oldest first, the current second last.
---@class skylark.Series
---@field kills number[]
---@field damage number[]

---What override.begin asks for.
---@class skylark.OverrideRequest
---@field ms number? the session's length in milliseconds (100 to the declared max_ms, 2000 at most)
---@field suppress skylark.Key[]? keys to neutralise while the user holds them
---@field hold skylark.Key[]? keys to hold down
---@field steer_x number? pin the cursor here with the left button held (needs steer_y too)
---@field steer_y number?
---@field reason string required: shown on screen while the session runs

------------------------------------------------------------------------------------------------
-- The manifest and the hooks: what a plugin defines
------------------------------------------------------------------------------------------------

---@class skylark.SettingDecl
---@field id string unique within the plugin
---@field label string? display name (the id when absent)
---@field type "number"|"int"|"bool"|"color"|"choice"|"key"
---@field default any
---@field min number? number and int: the range (min < max, else 0 to 100)
---@field max number?
---@field format string? number: display format ("%.2f" when absent)
---@field choices string[]? choice: the allowed texts

---@class skylark.OverrideDecl
---@field keys skylark.Key[] the keys a session may hold or suppress
---@field max_ms number? the longest session (2000 when absent; 100 at least)

---The manifest: a global table the file's top level leaves behind.
---@class skylark.Manifest
---@field name string? display name (the file name when absent or empty)
---@field author string?
---@field version string?
---@field keys skylark.Key[]? the keys keys.tap may press ("1" to "5" when absent)
---@field mouse boolean? true to use the mouse table
---@field override skylark.OverrideDecl?
---@field settings skylark.SettingDecl[]?

---@type skylark.Manifest?
plugin = nil

---Called once after the file's top level has run and the manifest was read; 50 ms budget.
---@type fun()?
on_load = nil

---Called every tick while the plugin runs, with the tick length in seconds (0.05); its budget is
---what is left of the tick's shared 50 ms.
---@type fun(dt: number)?
on_tick = nil

---Called once when the plugin is unloaded or the overlay closes; 50 ms budget.
---@type fun()?
on_unload = nil

------------------------------------------------------------------------------------------------
-- Core functions
------------------------------------------------------------------------------------------------

---Logs one line "[Name] text", at most one a second per plugin (the rest are counted). With two
---or more arguments and a string first, the text is string.format(...).
---@param ... any
function log(...) end

---The very same function as log.
---@param ... any
function print(...) end

---Seconds from the host's start to the start of the current tick (0 before the first tick).
---@return number
function now() end

------------------------------------------------------------------------------------------------
-- game and player
------------------------------------------------------------------------------------------------

---The game as a whole.
game = {}

---The game can be read at all.
---@return boolean
function game.ok() end

---The game window has the desktop focus.
---@return boolean
function game.focused() end

---The current area instance; 0 while unknown (a load screen).
---@return number
function game.area_id() end

---True only in the tick in which a new area began.
---@return boolean
function game.area_changed() end

---@return boolean open a big game panel covers the screen
---@return boolean known the panel state could be read
function game.panel_open() end

---The in-game map is shown.
---@return boolean
function game.map_open() end

---The player's vitals, position and progress.
player = {}

---@return number current 0 when unreadable
---@return number max 0 when unreadable
function player.life() end

---Current ÷ max × 100, not rounded or clamped; 100 when unreadable or there is no pool.
---@return number
function player.life_pct() end

---@return number current
---@return number max
function player.mana() end

---@return number
function player.mana_pct() end

---Energy shield.
---@return number current
---@return number max
function player.shield() end

---@return number
function player.shield_pct() end

---@return number x world units
---@return number y
---@return boolean ok
function player.pos() end

---The position in terrain grid cells (world ÷ 250/23), not rounded.
---@return number x
---@return number y
---@return boolean ok
function player.grid() end

---@return number level
---@return number cap the level cap (100)
---@return boolean ok
function player.level() end

---@return number xp total experience
---@return number level_xp total at which the current level began
---@return number next_xp total at which the next begins; 0 at the cap
---@return boolean ok
function player.xp() end

---The player's buffs.
buffs = {}

---@return boolean
function buffs.available() end

---@return skylark.Buff[] list
---@return boolean ok
function buffs.all() end

---@param name string exact, case-sensitive
---@return boolean found
---@return boolean ok
function buffs.has(name) end

---@param name string
---@return number time_left of the chosen buff (a permanent one wins, else the longest left)
---@return boolean permanent
---@return boolean found
---@return boolean ok
function buffs.time_left(name) end

---The character sheet.
stats = {}

---A sheet has been read at least once.
---@return boolean
function stats.available() end

---@return skylark.Sheet sheet
---@return boolean ok
function stats.all() end

---@param element skylark.Element
---@return number value
---@return number cap always 0
---@return boolean cap_known always false
---@return boolean ok
function stats.res(element) end

---The flask belt.
flasks = {}

---@return skylark.Flask[]
function flasks.all() end

---@param kind "life"|"mana"
---@return skylark.Flask?
function flasks.for_kind(kind) end

------------------------------------------------------------------------------------------------
-- entities and routes
------------------------------------------------------------------------------------------------

---The entities around the player.
entities = {}

---@return boolean
function entities.available() end

---@return number
function entities.count() end

---@return skylark.Entity[]
function entities.all() end

---@class skylark.NearestFilter
---@field hostile boolean? only hostile rows
---@field alive boolean? only living rows
---@field max_dist number? only rows within this distance (0 or less: no limit)
---@field min_rarity skylark.Rarity? only rows of this rarity or rarer

---@param filter skylark.NearestFilter?
---@return skylark.Entity?
function entities.nearest(filter) end

---The world radius within which entities are served.
---@return number
function entities.radius() end

---@param radius number world units; 0 or less groups nothing
---@return skylark.Pack[] packs nearest first
---@return boolean ok
function entities.packs(radius) end

---@return skylark.Entity[] landmarks
---@return boolean ok
function entities.landmarks() end

---Routes to show on the map.
routes = {}

---@return boolean
function routes.available() end

---@return skylark.Route[] routes
---@return boolean ok
function routes.all() end

---Why there are no routes, or "".
---@return string
function routes.status() end

------------------------------------------------------------------------------------------------
-- Drawing: draw (overlay pixels), hud, screen, map and tac (world units), camera
------------------------------------------------------------------------------------------------

---Shapes in overlay pixels.
draw = {}

---@param x number
---@param y number
---@param text string|number
---@param colour? skylark.Colour
---@param size? number 0: the renderer's default
---@param align? string such as "center"
---@param plate? skylark.Colour a plate behind the text; none when absent
function draw.text(x, y, text, colour, size, align, plate) end

---@param x1 number
---@param y1 number
---@param x2 number
---@param y2 number
---@param colour? skylark.Colour
---@param thick? number 1
---@param dash? number 0: solid
function draw.line(x1, y1, x2, y2, colour, thick, dash) end

---@param x1 number
---@param y1 number
---@param x2 number
---@param y2 number
---@param colour? skylark.Colour
---@param thick? number 1
---@param head? number 10
---@param dash? number 0
function draw.arrow(x1, y1, x2, y2, colour, thick, head, dash) end

---@param x number
---@param y number
---@param w number
---@param h number
---@param colour? skylark.Colour
---@param thick? number 1
---@param round? number 0
function draw.rect(x, y, w, h, colour, thick, round) end

---@param x number
---@param y number
---@param w number
---@param h number
---@param colour? skylark.Colour
---@param round? number 0
function draw.rect_filled(x, y, w, h, colour, round) end

---@param x number
---@param y number
---@param r number
---@param colour? skylark.Colour
---@param thick? number 1
function draw.circle(x, y, r, colour, thick) end

---@param x number
---@param y number
---@param r number
---@param colour? skylark.Colour
function draw.circle_filled(x, y, r, colour) end

---@param points skylark.Points
---@param colour? skylark.Colour
---@param thick? number 1
function draw.poly(points, colour, thick) end

---@param points skylark.Points
---@param colour? skylark.Colour
function draw.poly_filled(points, colour) end

---Lines of text stacked in a screen corner.
hud = {}

---Records one line: the arguments formatted as log formats them.
---@param ... any
function hud.print(...) end

---The corner of the next lines in this tick ("top-left" at every tick's start).
---@param corner string
function hud.at(corner) end

---The padding of the next lines in this tick; NaN or infinite: the default, negative: 0.
---@param n number
function hud.pad(n) end

---The colour of the next lines in this tick (white at every tick's start).
---@param colour? skylark.Colour
function hud.color(colour) end

---The very same function as hud.color.
---@param colour? skylark.Colour
function hud.colour(colour) end

---The overlay's size.
screen = {}

---@return number width
---@return number height
function screen.size() end

---@return number x width ÷ 2
---@return number y height ÷ 2
function screen.center() end

---Shapes in world units on the in-game map, and its projection.
map = {}

---@return boolean
function map.visible() end

---@param x number
---@param y number
---@return number sx
---@return number sy
---@return boolean ok
function map.world_to_screen(x, y) end

---@param x number
---@param y number
---@param text string|number
---@param colour? skylark.Colour
---@param size? number
---@param align? string
---@param plate? skylark.Colour
function map.text(x, y, text, colour, size, align, plate) end

---@param x1 number
---@param y1 number
---@param x2 number
---@param y2 number
---@param colour? skylark.Colour
---@param thick? number
---@param dash? number
function map.line(x1, y1, x2, y2, colour, thick, dash) end

---@param x1 number
---@param y1 number
---@param x2 number
---@param y2 number
---@param colour? skylark.Colour
---@param thick? number
---@param head? number
---@param dash? number
function map.arrow(x1, y1, x2, y2, colour, thick, head, dash) end

---@param x number
---@param y number
---@param w number
---@param h number
---@param colour? skylark.Colour
---@param thick? number
---@param round? number
function map.rect(x, y, w, h, colour, thick, round) end

---@param x number
---@param y number
---@param r number
---@param colour? skylark.Colour
---@param thick? number
function map.circle(x, y, r, colour, thick) end

---@param x number
---@param y number
---@param r number
---@param colour? skylark.Colour
function map.circle_filled(x, y, r, colour) end

---@param points skylark.Points
---@param colour? skylark.Colour
---@param thick? number
function map.poly(points, colour, thick) end

---@param points skylark.Points
---@param colour? skylark.Colour
function map.poly_filled(points, colour) end

---A circle on the ground, radius in world units.
---@param x number
---@param y number
---@param r number
---@param colour? skylark.Colour
---@param thick? number
function map.ground_circle(x, y, r, colour, thick) end

---@param x number
---@param y number
---@param r number
---@param colour? skylark.Colour
function map.ground_circle_filled(x, y, r, colour) end

---Shapes in world units on the tactical view, and its projections.
tac = {}

---@return boolean
function tac.visible() end

---@param x number
---@param y number
---@return number sx
---@return number sy
---@return boolean ok
function tac.world_to_screen(x, y) end

---@param sx number
---@param sy number
---@return number x
---@return number y
---@return boolean ok
function tac.screen_to_world(sx, sy) end

---@return number zoom
---@return boolean ok
function tac.zoom() end

---@param x number
---@param y number
---@param text string|number
---@param colour? skylark.Colour
---@param size? number
---@param align? string
---@param plate? skylark.Colour
function tac.text(x, y, text, colour, size, align, plate) end

---@param x1 number
---@param y1 number
---@param x2 number
---@param y2 number
---@param colour? skylark.Colour
---@param thick? number
---@param dash? number
function tac.line(x1, y1, x2, y2, colour, thick, dash) end

---@param x1 number
---@param y1 number
---@param x2 number
---@param y2 number
---@param colour? skylark.Colour
---@param thick? number
---@param head? number
---@param dash? number
function tac.arrow(x1, y1, x2, y2, colour, thick, head, dash) end

---@param x number
---@param y number
---@param w number
---@param h number
---@param colour? skylark.Colour
---@param thick? number
---@param round? number
function tac.rect(x, y, w, h, colour, thick, round) end

---@param x number
---@param y number
---@param r number
---@param colour? skylark.Colour
---@param thick? number
function tac.circle(x, y, r, colour, thick) end

---@param x number
---@param y number
---@param r number
---@param colour? skylark.Colour
function tac.circle_filled(x, y, r, colour) end

---@param points skylark.Points
---@param colour? skylark.Colour
---@param thick? number
function tac.poly(points, colour, thick) end

---@param points skylark.Points
---@param colour? skylark.Colour
function tac.poly_filled(points, colour) end

---@param x number
---@param y number
---@param r number world units
---@param colour? skylark.Colour
---@param thick? number
function tac.ground_circle(x, y, r, colour, thick) end

---@param x number
---@param y number
---@param r number
---@param colour? skylark.Colour
function tac.ground_circle_filled(x, y, r, colour) end

---Shapes at world points with a height, seen through the game camera.
camera = {}

---The camera projection can be used now.
---@return boolean
function camera.available() end

---@param x number
---@param y number
---@param z? number 0
---@return number sx
---@return number sy
---@return boolean ok
function camera.world_to_screen(x, y, z) end

---@param x number
---@param y number
---@param z number
---@param text string|number
---@param colour? skylark.Colour
---@param size? number
---@param dx? number pixel offset from the projected point
---@param dy? number
---@param align? string
---@param plate? skylark.Colour
function camera.text(x, y, z, text, colour, size, dx, dy, align, plate) end

---@param x1 number
---@param y1 number
---@param z1 number
---@param x2 number
---@param y2 number
---@param z2 number
---@param colour? skylark.Colour
---@param thick? number
---@param dash? number
function camera.line(x1, y1, z1, x2, y2, z2, colour, thick, dash) end

---@param x1 number
---@param y1 number
---@param z1 number
---@param x2 number
---@param y2 number
---@param z2 number
---@param colour? skylark.Colour
---@param thick? number
---@param head? number
---@param dash? number
function camera.arrow(x1, y1, z1, x2, y2, z2, colour, thick, head, dash) end

---@param points skylark.Points world x, y pairs
---@param z number one height for every point
---@param colour? skylark.Colour
---@param thick? number
function camera.poly(points, z, colour, thick) end

---@param points skylark.Points
---@param z number
---@param colour? skylark.Colour
function camera.poly_filled(points, z, colour) end

---@param x number
---@param y number
---@param z number
---@param r number pixels
---@param colour? skylark.Colour
---@param thick? number
function camera.circle(x, y, z, r, colour, thick) end

---@param x number
---@param y number
---@param z number
---@param r number
---@param colour? skylark.Colour
function camera.circle_filled(x, y, z, r, colour) end

---@param x number
---@param y number
---@param z number
---@param r number world units
---@param colour? skylark.Colour
---@param thick? number
function camera.ground_circle(x, y, z, r, colour, thick) end

---@param x number
---@param y number
---@param z number
---@param r number
---@param colour? skylark.Colour
function camera.ground_circle_filled(x, y, z, r, colour) end

---A rectangle anchored at a world point: offset (dx, dy) and size (w, h) in pixels.
---@param x number
---@param y number
---@param z number
---@param dx number
---@param dy number
---@param w number
---@param h number
---@param colour? skylark.Colour
---@param thick? number
---@param round? number
function camera.rect(x, y, z, dx, dy, w, h, colour, thick, round) end

---@param x number
---@param y number
---@param z number
---@param dx number
---@param dy number
---@param w number
---@param h number
---@param colour? skylark.Colour
---@param round? number
function camera.rect_filled(x, y, z, dx, dy, w, h, colour, round) end

------------------------------------------------------------------------------------------------
-- terrain
------------------------------------------------------------------------------------------------

---The current zone's walkability grid (one cell per 250/23 world units).
terrain = {}

---@return boolean
function terrain.available() end

---@return number width
---@return number height
---@return boolean ok
function terrain.size() end

---The cell's value: 0 no ground, 1 to 5 walkable grades, above 5 not walkable; 0 outside.
---@param x number cell column (truncated)
---@param y number cell row
---@return number
function terrain.at(x, y) end

---@param x number
---@param y number
---@return boolean
function terrain.walkable(x, y) end

------------------------------------------------------------------------------------------------
-- events
------------------------------------------------------------------------------------------------

---The event history.
events = {}

---The history reports live monster events.
---@return boolean
function events.available() end

---@param n? number at most this many (512 when absent)
---@return skylark.Event[] newest first
function events.recent(n) end

---@param t number seconds on the events' clock
---@return skylark.Event[] those with at > t, oldest first
function events.since(t) end

---@return skylark.Tally
function events.tally() end

---@return skylark.Zone[] oldest first, the current zone last
function events.zones() end

---@return skylark.Series
function events.series() end

------------------------------------------------------------------------------------------------
-- input, keys, mouse, override
------------------------------------------------------------------------------------------------

---The user's own keyboard and mouse (always readable).
input = {}

---@param name skylark.Key exactly as written (no case folding)
---@return boolean
function input.down(name) end

---True once for a fresh press; asking consumes it, for every plugin.
---@param name skylark.Key
---@return boolean
function input.pressed(name) end

---@return number x
---@return number y
---@return boolean ok
function input.mouse() end

---@param name skylark.Button
---@return boolean
function input.button(name) end

---Milliseconds since the user last touched keyboard or mouse.
---@return number
function input.idle_ms() end

---Pressing keys in the game.
keys = {}

---The key master switch and this plugin's own key permission are both on.
---@return boolean
function keys.allowed() end

---@return skylark.Key[] the manifest's keys, as written
function keys.declared() end

---@return skylark.Key[] all 72 key names, sorted
function keys.known() end

---Taps one key: true when sent (or already sent this tick), else false and why.
---@param name skylark.Key|number any case
---@return boolean ok
---@return string? why
function keys.tap(name) end

---Moving and clicking the mouse (needs plugin.mouse = true).
mouse = {}

---@return boolean
function mouse.allowed() end

---@param x number
---@param y number
---@return boolean ok
---@return string? why
function mouse.move(x, y) end

---@param x number
---@param y number
---@param button? skylark.Button "left" when absent
---@return boolean ok
---@return string? why
function mouse.click(x, y, button) end

---One short session that takes over some of the user's input (needs plugin.override).
override = {}

---@return boolean
function override.allowed() end

---A session is running, whichever plugin owns it.
---@return boolean
function override.active() end

---Whole milliseconds left of this plugin's own session; 0 when it owns none.
---@return number
function override.remaining_ms() end

---@param request skylark.OverrideRequest
---@return boolean ok
---@return string? why
function override.begin(request) end

---Ends this plugin's own session, if it has one.
function override.stop() end

------------------------------------------------------------------------------------------------
-- settings
------------------------------------------------------------------------------------------------

---The plugin's declared settings: settings.<id> reads a value (nil when undeclared) and
---settings.<id> = v writes one, checked against its declaration.
---@class skylark.Settings
---@field [string] number|boolean|string|nil
settings = {}

---The same as settings[id].
---@param id string
---@return number|boolean|string|nil
function settings.get(id) end

---The same as settings[id] = value.
---@param id string
---@param value any
function settings.set(id, value) end
