-- The yardstick of larkbench's long runs: the interpreter alone running a plugin's on_tick for
-- a number of ticks and formatting and writing the very bytes larkbench prints for it, with the
-- drawing functions the plugin uses written in Lua. Run as
--   luajit -joff ticks_bare.lua PLUGIN.lua TICKS
-- It knows only the calls of bench/ten_ops/ten_ops.lua, as a yardstick needs to.
local file, ticks = arg[1], tonumber(arg[2])
local fmt, write, lower, byte, sub = string.format, io.write, string.lower, string.byte, string.sub
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long sec, nsec; } lark_timespec;
int clock_gettime(int clock, lark_timespec *t);
]]
local ts = ffi.new("lark_timespec")
-- The monotonic clock in seconds, as larkbench times a hook.
local function clock()
  ffi.C.clock_gettime(1, ts)
  return tonumber(ts.sec) + tonumber(ts.nsec) * 1e-9
end

local names = {
  white = 0xFFFFFFFF, black = 0x000000FF, grey = 0x9A9A9AFF, gray = 0x9A9A9AFF,
  red = 0xFF3B30FF, green = 0x34C759FF, blue = 0x4C90D9FF, yellow = 0xFFD60AFF,
  orange = 0xFF9500FF, cyan = 0x32D0E0FF, purple = 0xAF52DEFF, pink = 0xFF2D92FF,
}
local function colour(c)
  if c == nil then return 0xFFFFFFFF end
  local named = names[c] or names[lower(c)]
  if named then return named end
  local digits = byte(c, 1) == 35 and sub(c, 2) or c
  local v = tonumber(digits, 16)
  if #digits == 6 then v = v * 256 + 255 end
  return v
end

local ops, count = {}, 0
local function add(line)
  count = count + 1
  ops[count] = line
end

draw = {
  text = function(x, y, text, c, size)
    local s = size and size ~= 0 and fmt(" s=%.0f", size) or ""
    add(fmt("text%-10s %.0f,%.0f %08X %q%s", "", x, y, colour(c), text, s))
  end,
  line = function(x1, y1, x2, y2, c, thick)
    add(fmt("line%-10s %.0f,%.0f -> %.0f,%.0f %08X w=%.1f", "", x1, y1, x2, y2, colour(c), thick or 1))
  end,
  rect = function(x, y, w, h, c, thick, round)
    add(fmt("rect%-10s %.0f,%.0f %.0fx%.0f %08X w=%.1f r=%.0f", "", x, y, w, h, colour(c), thick or 1, round or 0))
  end,
  rect_filled = function(x, y, w, h, c, round)
    add(fmt("%-14s %.0f,%.0f %.0fx%.0f %08X r=%.0f", "rect_filled", x, y, w, h, colour(c), round or 0))
  end,
  circle = function(x, y, r, c, thick)
    add(fmt("circle%-8s %.0f,%.0f r=%.0f %08X w=%.1f", "", x, y, r, colour(c), thick or 1))
  end,
  circle_filled = function(x, y, r, c)
    add(fmt("%-14s %.0f,%.0f r=%.0f %08X", "circle_filled", x, y, r, colour(c)))
  end,
  arrow = function(x1, y1, x2, y2, c, thick, head, dash)
    local d = dash and dash ~= 0 and fmt(" dash=%.0f", dash) or ""
    add(fmt("arrow%-9s %.0f,%.0f -> %.0f,%.0f %08X w=%.1f head=%.0f%s", "", x1, y1, x2, y2,
            colour(c), thick or 1, head or 10, d))
  end,
}
map = {
  circle = function(x, y, r, c, thick)
    add(fmt("circle%-8s %.0f,%.0f r=%.0f %08X w=%.1f", " [world]", x, y, r, colour(c), thick or 1))
  end,
}
camera = {
  rect = function(x, y, z, dx, dy, w, h, c, thick, round)
    add(fmt("rect%-10s @%.0f,%.0f +(%.0f,%.0f) %.0fx%.0fpx %08X w=%.1f r=%.0f", " [camera]", x, y,
            dx, dy, w, h, colour(c), thick or 1, round or 0))
  end,
}
hud = {
  print = function(f, ...)
    add(fmt("hud.print     %-12s %08X %q", "top-left", 0xFFFFFFFF, fmt(f, ...)))
  end,
}

dofile(file)
local base = file:match("[^/]*$")
local name = plugin and plugin.name or base
write("· plugins: 1 loaded, 0 failed, from ", file:match("^(.*)/") or ".", "\n",
      "· plugins: permissions as loaded, before any settings file is read —\n",
      fmt("· plugins:   %-20s %-28s keys=[1 2 3 4 5] enabled=false allow_keys=false\n", base, name),
      fmt("· plugins: %s enabled\n", base),
      fmt("\n%s — %s\n\n", base, name))
for i = 1, ticks do
  count = 0
  local t0 = clock()
  on_tick(0.05)
  local ms = (clock() - t0) * 1000
  write(fmt("tick %d (%.2fms, %d draw call(s))\n", i, ms, count))
  for k = 1, count do write("  ", ops[k], "\n") end
  write("\n")
end
write("keys pressed: none (--allow-keys not set, so any attempts were refused)\n",
      "mouse: never used (--allow-mouse not set, so any attempts were refused)\n",
      "override: never used (--allow-override not set, so any attempts were refused)\n",
      "events: kills 0, casts 0, damage 0\n")
