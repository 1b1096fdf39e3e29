---@meta larkbench.test
-- Editor annotations for larkbench test files (the *_test.lua files `larkbench test` runs), in the
-- Lua language server's format: describe, it, pending, before_each and after_each, the assert
-- table with its forms and their negations, larkbench.run with its options, and the run it
-- answers. A test file is not a plugin: it has none of the plugin API, so this file lives apart
-- from types/ and a plugin's editor setup never loads it. The run's world is the scenario world,
-- declared in types-scenario/scenario.lua: put both folders in the editor's library (see
-- PLUGINS.md, "Editor annotations"). PLUGINS.md's "Testing a plugin" is the reference these
-- lines summarise. The file is never run: it only declares.

------------------------------------------------------------------------------------------------
-- Declaring tests
------------------------------------------------------------------------------------------------

---A block of tests. fn runs at once, declaring the tests and hooks inside it; its name starts the
---full name of every test in it.
---@param name string
---@param fn fun()
function describe(name, fn) end

---A test. fn runs later, under the test's time limit, after every before_each of the blocks
---around it (outermost first) and before their after_each (innermost first). An error or a
---failed assertion fails it; every run it made is closed at its end.
---@param name string
---@param fn fun()
function it(name, fn) end

---A test not written yet: reported as pending, counted apart, never a failure.
---@param name string
function pending(name) end

---Runs before each test of this block and of the blocks inside it.
---@param fn fun()
function before_each(fn) end

---Runs after each test of this block and of the blocks inside it, also after one that failed.
---@param fn fun()
function after_each(fn) end

------------------------------------------------------------------------------------------------
-- Assertions
------------------------------------------------------------------------------------------------

---The assertions: Lua's plain assert(v, message) when called, luassert's forms as its fields.
---A form's last argument after its own is the author's message, shown instead of the form's.
---A spelling is any run of the words is, are, was, has, does (which change nothing) and not, no
---(each of which negates), joined by "_" or ".", ending in a form: assert.is_not.equal,
---assert.are_not.same, assert.has_no.error, assert.does_not.contain, assert.is_not_nil.
---@class larkbench.Assert
---@overload fun(v: any, message?: any): any
---@field is larkbench.Assert
---@field are larkbench.Assert
---@field was larkbench.Assert
---@field has larkbench.Assert
---@field does larkbench.Assert
---@field is_not larkbench.Assert negated
---@field are_not larkbench.Assert negated
---@field was_not larkbench.Assert negated
---@field has_no larkbench.Assert negated
---@field does_not larkbench.Assert negated
---@field no larkbench.Assert negated
local Assert = {}

---rawequal(expected, actual): the same value (a table: the same table).
---@param expected any
---@param actual any
---@param message? any
function Assert.equal(expected, actual, message) end
---The same as equal.
function Assert.equals(expected, actual, message) end
---The negation of equal.
function Assert.not_equal(expected, actual, message) end
---Deep: the same value, or tables with the same keys whose values are the same, recursively.
---@param expected any
---@param actual any
---@param message? any
function Assert.same(expected, actual, message) end
---v == true.
---@param v any
---@param message? any
function Assert.is_true(v, message) end
---v == false.
function Assert.is_false(v, message) end
---The spellings of is_true and is_false after a chain (assert.is_not.is_true, assert.are.true).
Assert["true"] = function(v, message) end
Assert["false"] = function(v, message) end
---Anything but nil and false.
---@param v any
---@param message? any
function Assert.truthy(v, message) end
---nil or false.
function Assert.falsy(v, message) end
---v == nil.
---@param v any
---@param message? any
function Assert.is_nil(v, message) end
---v ~= nil.
function Assert.is_not_nil(v, message) end
Assert["nil"] = function(v, message) end
---A Lua pattern found anywhere in text (a number is read as its text).
---@param pattern string
---@param text string|number
---@param message? any
function Assert.matches(pattern, text, message) end
---The same as matches.
function Assert.match(pattern, text, message) end
---fn raises an error; with message, that error: the text as raised, or after the "file:line: "
---Lua put in front, or a table the same (deep) as message.
---@param fn fun()
---@param message? any
---@param own? any
function Assert.has_error(fn, message, own) end
---The negation of has_error.
function Assert.has_no_error(fn, message, own) end
---The spellings of has_error after a chain (assert.has_no.error, assert.errors).
function Assert.error(fn, message, own) end
function Assert.errors(fn, message, own) end
---A value of list is value (raw-equal, or the same, deep, for tables).
---@param list table
---@param value any
---@param message? any
function Assert.contains(list, value, message) end
---The same as contains.
function Assert.contain(list, value, message) end

---@type larkbench.Assert
assert = nil

------------------------------------------------------------------------------------------------
-- Runs
------------------------------------------------------------------------------------------------

---larkbench.run's options: the plugin, its companions, the scenario, settings, and every flag of
---the scripted game by its flag name with _ for -, each value read as the flag's text would be.
---Paths are relative to the test file. An unknown key is the test's error.
---@class larkbench.RunOptions
---@field plugin string the plugin file to run; its folder is loaded
---@field with (string|string[])? companions from the plugin's folder, by file name
---@field scenario (string|fun(t: integer, world: scenario.World))? a scenario file (run in a state of its own) or a function, the scenario's on_tick, run in the test's state
---@field set table<string, number|boolean|string>? declared settings before the first tick
---@field virtual_time boolean? true unless false
---@field life number? percent
---@field mana number? percent
---@field shield number? percent; -1 = unreadable
---@field x number?
---@field y number?
---@field level integer? 0 = unknown
---@field xp integer?
---@field zone_at integer? a portal on this tick
---@field not_ok boolean?
---@field pos_unreadable boolean?
---@field no_flasks boolean?
---@field map boolean?
---@field tac boolean?
---@field focused boolean?
---@field allow_keys boolean?
---@field allow_mouse boolean?
---@field allow_override boolean?
---@field quiet boolean? no log lines (run:logs() is empty too)
---@field entity_rules boolean?
---@field hide_hidden boolean?
---@field movement boolean?
---@field stats boolean?
---@field buffs boolean?
---@field buffs_unknown boolean?
---@field panel_open boolean?
---@field panel_unknown boolean?
---@field terrain string? "town", "large" or a path to a .terrain.gz
---@field entities boolean?
---@field damage integer?
---@field hit_every integer?
---@field boss_dist number?
---@field ability_at integer?
---@field ability_every integer?
---@field anim_len number? seconds
---@field idle_ms integer?
---@field mouse_x number?
---@field mouse_y number?
---@field held_keys string? "w,esc"
---@field pressed_keys string? "f9"
---@field mouse_buttons string? "left,right"
---@field realtime boolean? each tick lasts its real 50 ms (needs virtual_time = false)

---A draw op of the last tick, with the fields of the op objects of --json.
---@class larkbench.Op
---@field kind string "text", "circle", "rect_filled", "hud.print", ...
---@field space string "screen", "world", "tac" or "camera"
---@field colour string RRGGBBAA
---@field x number?
---@field y number?
---@field z number?
---@field x2 number? a line's end, a rectangle's width
---@field y2 number? a line's end, a rectangle's height
---@field z2 number?
---@field r number?
---@field w number?
---@field h number?
---@field thick number?
---@field round number?
---@field dash number?
---@field size number?
---@field text string?
---@field align string?
---@field plate string?
---@field corner string? hud.print's corner
---@field pad number?
---@field pts number[]?

---One run of the scripted game, driven tick by tick. A closed run refuses its methods.
---@class larkbench.Run
---@field world scenario.World the scenario's world; a change takes effect on the next tick
local Run = {}

---Runs n ticks (1 when absent).
---@param n? integer
function Run:tick(n) end

---The ops the target, or the plugin of that file, published on the last tick.
---@param file? string
---@return larkbench.Op[]
function Run:ops(file) end

---Every input attempt so far, in order.
---@return scenario.Attempt[]
function Run:attempts() end

---The keys actually pressed so far, in order.
---@return string[]
function Run:taps() end

---Every host log line so far ("plugins: ...", "[Name] ..."), in order.
---@return string[]
function Run:logs() end

---The error text each time a running plugin erred, in order.
---@return string[]
function Run:errors() end

---Every historian event so far, as the event objects of --json.
---@return table[]
function Run:events() end

---"ok", "disabled", "failed", "auto-disabled" or "superseded": of the target, or of that file.
---@param file? string
---@return string
function Run:status(file) end

---A declared setting's value (number, boolean or text) of the target, or of that file; nil when
---there is no such setting.
---@param id string
---@param file? string
---@return number|boolean|string|nil
function Run:setting(id, file) end

---The text the command line would have printed so far.
---@return string
function Run:output() end

---on_unload and the closing summary; done for you at the end of the test.
function Run:close() end

larkbench = {}

---A fresh host with the plugin's folder loaded, the plugin and its companions enabled, and the
---scripted game built from the options.
---@param options larkbench.RunOptions
---@return larkbench.Run
function larkbench.run(options) end
