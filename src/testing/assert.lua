-- The `assert` global of a test file: Lua's plain assert, and the assertion forms of busted's
-- luassert (assert.equal, assert.are.same, assert.is_not_nil, assert.has_no.error...).
--
-- Run once in each test state, before the test file; it returns the table to set as `assert`.
-- Every function it needs is captured here, so a test that replaces a global or a library
-- function later changes nothing in the assertions.
--
-- A failed assertion raises a table:
--   {assertion = true, message = "t_test.lua:12: Expected objects to be equal.",
--    detail = "Passed in:\n(number) 2\nExpected:\n(number) 1"}
-- message is one line: the test file's position of the call, then what was expected (or the
-- author's own message, an optional last argument of every form); detail shows the values, and
-- is "" when there is nothing to show. A form used wrongly (has_error of a number) and an
-- unknown name raise an ordinary error text at the calling line instead.
--
-- The values handed in are the test's, and may be hostile: showing and comparing them uses raw
-- access only (next, rawget, rawequal), so no __index, __eq, __len, __pairs or __tostring of
-- theirs ever runs, and every text made from them is bounded.

local error, next, pcall, rawequal, rawget, select, setmetatable, tostring, type =
  error, next, pcall, rawequal, rawget, select, setmetatable, tostring, type
local concat, sort = table.concat, table.sort
local byte, find, format, gsub, rep, sub = string.byte, string.find, string.format,
  string.gsub, string.rep, string.sub
local floor, huge = math.floor, math.huge

-- Bounds on what showing one value makes.
local maxLines = 200      -- lines of one table dump (a cut dump's closing lines come on top)
local maxDepth = 8        -- tables nested deeper are shown as {...}
local maxStringBytes = 200 -- a longer string is cut and marked
local maxMessageBytes = 1000 -- of an author's message
local cutMarker = "…"

---------------------------------------------------------------------------------------------
-- Showing values

local escapes = {["\""] = "\\\"", ["\\"] = "\\\\", ["\n"] = "\\n", ["\r"] = "\\r",
  ["\t"] = "\\t"}
for b = 0, 31 do
  local c = string.char(b)
  if not escapes[c] then escapes[c] = format("\\%03d", b) end
end
escapes["\127"] = "\\127"

-- s cut to at most limit bytes, backing off so that a UTF-8 sequence is never split; the
-- second result tells whether it was cut.
local function cut(s, limit)
  if #s <= limit then return s, false end
  local n = limit
  -- Step back over continuation bytes, then over the lead byte whose sequence they began.
  while n > 0 and n > limit - 3 do
    local b = byte(s, n + 1)
    if b == nil or b < 0x80 or b >= 0xC0 then break end
    n = n - 1
  end
  return sub(s, 1, n), true
end

local function quote(s)
  local head, wasCut = cut(s, maxStringBytes)
  local q = "\"" .. gsub(head, "[%c\"\\]", escapes) .. "\""
  if wasCut then
    q = sub(q, 1, -2) .. cutMarker .. "\" (" .. #s .. " bytes)"
  end
  return q
end

local function numberText(v)
  if v ~= v then return "nan" end
  if v == huge then return "inf" end
  if v == -huge then return "-inf" end
  if v == floor(v) and v > -2^63 and v < 2^63 then return format("%d", v) end
  return format("%.17g", v)
end

-- A value on one line: scalars in full (strings quoted and cut), others by kind alone. Never a
-- metamethod: functions have no metatable of their own in a plugin state, so tostring of one
-- only names it.
local function scalarText(v)
  local t = type(v)
  if t == "string" then return quote(v) end
  if t == "number" then return numberText(v) end
  if t == "boolean" then return v and "true" or "false" end
  if t == "nil" then return "nil" end
  if t == "function" then return tostring(v) end
  return "<" .. t .. ">"
end

-- Keys in the order a dump shows them: numbers in order, then strings in order, then the
-- others by their type's name (false before true).
local rankOf = {number = 1, string = 2, boolean = 3, ["function"] = 4, table = 5, thread = 6,
  userdata = 7}
local function before(a, b)
  local ra, rb = rankOf[type(a)] or 8, rankOf[type(b)] or 8
  if ra ~= rb then return ra < rb end
  if ra <= 2 then return a < b end
  if ra == 3 then return b and not a end
  return false
end

-- The first (at most) limit keys of t in dump order, and how many keys t has. A bounded heap
-- keeps the smallest keys seen, so a table of a million keys costs one walk and no copy.
local function firstKeys(t, limit)
  local heap, size, count = {}, 0, 0
  local k = next(t)
  while k ~= nil do
    count = count + 1
    if size < limit then
      size = size + 1
      local i = size
      while i > 1 do
        local parent = floor(i / 2)
        if not before(heap[parent], k) then break end
        heap[i] = heap[parent]
        i = parent
      end
      heap[i] = k
    elseif size > 0 and before(k, heap[1]) then
      local i = 1
      while true do
        local l, r = 2 * i, 2 * i + 1
        local big = l
        if l > size then break end
        if r <= size and before(heap[l], heap[r]) then big = r end
        if not before(k, heap[big]) then break end
        heap[i] = heap[big]
        i = big
      end
      heap[i] = k
    end
    k = next(t, k)
  end
  sort(heap, before)
  return heap, count
end

-- The text form of v for a detail: "(type) value", a table as an indented dump of its entries
-- in key order, a table met again inside itself as a reference to the path it is shown at.
local function show(v)
  if type(v) ~= "table" then return "(" .. type(v) .. ") " .. scalarText(v) end
  local out = {}
  local lines = 0
  local open = {} -- the tables being dumped, each with its path from the top
  local keysOf = {} -- each table's first keys and count, so a table met again is not walked again

  local function dump(t, depth, path, prefix)
    if next(t) == nil then
      out[#out + 1] = prefix .. "{}"
      return
    end
    if open[t] then
      out[#out + 1] = prefix .. "<cycle: " .. open[t] .. ">"
      return
    end
    if depth >= maxDepth then
      out[#out + 1] = prefix .. "{...}"
      return
    end
    out[#out + 1] = prefix .. "{"
    lines = lines + 1
    open[t] = path
    local known = keysOf[t]
    if not known then
      local keys, count = firstKeys(t, maxLines - lines)
      known = {keys = keys, count = count}
      keysOf[t] = known
    end
    local indent = rep("  ", depth + 1)
    local shown = 0
    for i = 1, #known.keys do
      if lines >= maxLines then break end
      local k = known.keys[i]
      local kt = "[" .. scalarText(k) .. "]"
      local val = rawget(t, k)
      if type(val) == "table" then
        dump(val, depth + 1, path .. kt, indent .. kt .. " = ")
      else
        out[#out + 1] = indent .. kt .. " = " .. scalarText(val)
        lines = lines + 1
      end
      shown = shown + 1
    end
    if shown < known.count then
      out[#out + 1] = indent .. "... (" .. (known.count - shown) .. " more)"
    end
    open[t] = nil
    out[#out + 1] = rep("  ", depth) .. "}"
    lines = lines + 1
  end

  dump(v, 0, "top", "(table) ")
  return concat(out, "\n")
end

-- A key path as a dump writes keys, at most maxDepth of them (then "...").
local function pathText(keys)
  local parts = {}
  for i = 1, #keys do
    if i > maxDepth then
      parts[#parts + 1] = "..."
      break
    end
    parts[#parts + 1] = "[" .. scalarText(keys[i]) .. "]"
  end
  return concat(parts)
end

---------------------------------------------------------------------------------------------
-- Deep comparison

-- Whether a and b are the same: raw-equal, or two tables with the same keys (raw-equal) whose
-- values are the same, recursively. A pair of tables met again while it is being compared is
-- taken as the same, so cycles end. No recursion: the pairs still to compare wait in a list, so
-- a table nested a thousand deep is compared like any other. When they differ, the second
-- result is the key path to the first difference found.
local function same(a, b)
  if rawequal(a, b) then return true end
  if type(a) ~= "table" or type(b) ~= "table" then return false, {} end
  local seen = {}
  local todo = {{a, b}}
  local nTodo = 1
  local function pathOf(item, key)
    local keys = {key}
    while item and item.key ~= nil do
      keys[#keys + 1] = item.key
      item = item.parent
    end
    local n = #keys
    for i = 1, floor(n / 2) do keys[i], keys[n + 1 - i] = keys[n + 1 - i], keys[i] end
    return keys
  end
  local function mark(x, y)
    local s = seen[x]
    if not s then
      s = {}
      seen[x] = s
    end
    if s[y] then return false end
    s[y] = true
    return true
  end
  mark(a, b)
  while nTodo > 0 do
    local item = todo[nTodo]
    todo[nTodo] = nil
    nTodo = nTodo - 1
    local x, y = item[1], item[2]
    local k, v = next(x)
    while k ~= nil do
      local w = rawget(y, k)
      if not rawequal(v, w) then
        if type(v) == "table" and type(w) == "table" then
          if mark(v, w) then
            nTodo = nTodo + 1
            todo[nTodo] = {v, w, parent = item, key = k}
          end
        else
          return false, pathOf(item, k)
        end
      end
      k, v = next(x, k)
    end
    k = next(y)
    while k ~= nil do
      if rawget(x, k) == nil then return false, pathOf(item, k) end
      k = next(y, k)
    end
  end
  return true
end

---------------------------------------------------------------------------------------------
-- The assertions

-- Each form: how many arguments it takes (an argument after them is the author's message), its
-- message when its claim fails (yes) and when a negated claim holds (no), and check(...), which
-- returns
--   true or false: whether the claim holds; then the detail lines to show (a function of the
--     negation, so they can say what was not expected), and a message for a failure of the
--     plain form that says more than its usual one;
--   "invalid", message, detail: the claim cannot be judged (a bad pattern), a failure either way;
--   "badarg", text: the form was used wrongly, an error of the test.
local forms = {}

local function valueDetail(v) return "Passed in:\n" .. show(v) end

forms.equal = {
  arity = 2,
  yes = "Expected objects to be equal.",
  no = "Expected objects to not be equal.",
  check = function(expected, actual)
    return rawequal(expected, actual), function(negated)
      local d = "Passed in:\n" .. show(actual) .. "\n" ..
        (negated and "Did not expect:\n" or "Expected:\n") .. show(expected)
      if not negated and type(expected) == "table" and type(actual) == "table"
          and same(expected, actual) then
        d = d .. "\nThey are two tables with the same contents: assert.same compares contents."
      end
      return d
    end
  end,
}

forms.same = {
  arity = 2,
  yes = "Expected objects to be the same.",
  no = "Expected objects to not be the same.",
  check = function(expected, actual)
    local holds, where = same(expected, actual)
    return holds, function(negated)
      local d = "Passed in:\n" .. show(actual) .. "\n" ..
        (negated and "Did not expect:\n" or "Expected:\n") .. show(expected)
      if where and #where > 0 then d = d .. "\nDiffers at: " .. pathText(where) end
      return d
    end
  end,
}

local function valueForm(name, test)
  forms[name] = {
    arity = 1,
    yes = "Expected to be " .. name .. ".",
    no = "Expected to not be " .. name .. ".",
    check = function(v)
      return test(v), function() return valueDetail(v) end
    end,
  }
end
valueForm("true", function(v) return v == true end)
valueForm("false", function(v) return v == false end)
valueForm("truthy", function(v) return v ~= nil and v ~= false end)
valueForm("falsy", function(v) return v == nil or v == false end)
valueForm("nil", function(v) return v == nil end)

forms.matches = {
  arity = 2,
  yes = "Expected the text to match the pattern.",
  no = "Expected the text to not match the pattern.",
  check = function(pattern, text)
    local function detail()
      return "Passed in:\n" .. show(text) .. "\nPattern:\n" .. show(pattern)
    end
    if type(pattern) ~= "string" then
      return "invalid", "Expected the pattern to be a string.", detail()
    end
    local subject = text
    if type(subject) == "number" then subject = tostring(subject) end
    if type(subject) ~= "string" then return false, detail end
    local ok, found = pcall(find, subject, pattern)
    if not ok then
      local why = type(found) == "string" and found or "the pattern raised an error"
      return "invalid", "Expected a valid pattern.", detail() .. "\nError:\n" .. cut(why, 1000)
    end
    return found ~= nil, detail
  end,
}

forms.contains = {
  arity = 2,
  yes = "Expected the list to contain the value.",
  no = "Expected the list to not contain the value.",
  check = function(list, value)
    if type(list) ~= "table" then
      return "badarg", "argument 1 must be a table to search, got " .. show(list)
    end
    local holds = false
    local k, v = next(list)
    while k ~= nil do
      if rawequal(v, value) or (type(v) == "table" and type(value) == "table" and same(v, value)) then
        holds = true
        break
      end
      k, v = next(list, k)
    end
    return holds, function()
      return "List:\n" .. show(list) .. "\nValue:\n" .. show(value)
    end
  end,
}

-- The text an error value stands for: a string or number as is, a failed assertion's message;
-- nil for anything else.
local function errorText(e)
  local t = type(e)
  if t == "string" then return e end
  if t == "number" then return tostring(e) end
  if t == "table" and rawget(e, "assertion") == true and type(rawget(e, "message")) == "string" then
    return rawget(e, "message")
  end
  return nil
end

-- Whether the raised text is the expected one, as is or after the position Lua put in front
-- ("file:line: ", whatever the file's name holds).
local function sameError(text, wanted)
  if text == wanted then return true end
  local n = #text - #wanted
  if n <= 0 or sub(text, n + 1) ~= wanted then return false end
  return find(sub(text, 1, n), "^.+:%d+: $") ~= nil
end

forms.error = {
  arity = 2,
  yes = "Expected an error.",
  no = "Expected no error.",
  check = function(fn, wanted)
    if type(fn) ~= "function" then
      return "badarg", "argument 1 must be a function to call, got " .. show(fn)
    end
    local ok, caught = pcall(fn)
    if ok then
      return false, function()
        return "Caught:\nno error" .. (wanted ~= nil and "\nExpected:\n" .. show(wanted) or "")
      end
    end
    local holds = true
    if wanted ~= nil then
      if type(wanted) == "table" then
        holds = same(wanted, caught)
      else
        local text = errorText(caught)
        local w = type(wanted) == "number" and tostring(wanted) or wanted
        holds = text ~= nil and type(w) == "string" and sameError(text, w)
      end
    end
    return holds, function(negated)
      local d = "Caught:\n" .. show(caught)
      if wanted ~= nil then
        d = d .. (negated and "\nDid not expect:\n" or "\nExpected:\n") .. show(wanted)
      end
      return d
    end, "Expected a different error."
  end,
}

-- The names of the forms, as the last word of a spelling, and the words before it.
local names = {
  equal = "equal", equals = "equal",
  same = "same",
  ["true"] = "true", ["false"] = "false",
  truthy = "truthy", falsy = "falsy",
  ["nil"] = "nil",
  matches = "matches", match = "matches",
  error = "error", errors = "error",
  contains = "contains", contain = "contains",
}
local noops = {is = true, are = true, was = true, has = true, does = true}
local negators = {["not"] = true, no = true}

---------------------------------------------------------------------------------------------
-- Raising

local failureMeta = {
  __tostring = function(e) return e.message .. (e.detail ~= "" and "\n" .. e.detail or "") end,
}

-- The position of the test's call, "file:line: ", for fail and misuse, which an entry point (a
-- form, or the __call of the table) calls straight from the test's call: error adds the position
-- of the function its level names, counting pcall as 1, then this function, fail or misuse, the
-- entry point, and the test's function at 5. (A test's call through pcall has no position.)
local function callerPosition()
  local _, e = pcall(error, "", 5)
  return type(e) == "string" and e or ""
end

-- An author's message as the one line of a failure: a string as written (cut when long), any
-- other value in its short form.
local function authorText(m)
  if type(m) == "string" then return (cut(m, maxMessageBytes)) end
  return scalarText(m)
end

-- Raises the failure of a form; called straight from the entry point the test called.
local function fail(message, detail, own)
  local pos = callerPosition()
  if own ~= nil then message = authorText(own) end
  error(setmetatable({assertion = true, message = pos .. message, detail = detail or ""},
    failureMeta), 0)
end

-- Raises a misuse of a form as an ordinary error at the test's line.
local function misuse(text)
  error(callerPosition() .. text, 0)
end

-- The entry point of one form, plain or negated.
local function entry(name, negated)
  local form = forms[name]
  local arity = form.arity
  local label = "assert." .. (name == "error" and "has_error" or name) .. ": "
  return function(...)
    local status, a, b = form.check(...)
    if status == "badarg" then
      misuse(label .. a)
    elseif status == "invalid" then
      fail(a, b, (select(arity + 1, ...)))
    elseif status ~= negated then
      return
    else
      local message = negated and form.no or form.yes
      if not negated and b ~= nil then message = b end
      fail(message, a(negated), (select(arity + 1, ...)))
    end
  end
end

-- Every entry point, made once: a spelling only picks one.
local entries = {}
for name in next, forms do
  entries[name] = {[false] = entry(name, false), [true] = entry(name, true)}
end

---------------------------------------------------------------------------------------------
-- Spellings

local chainMeta = {}

-- A spelling as a test wrote it, for an error: "assert" then each key.
local function spellingText(spelled, key)
  if type(key) == "string" then
    local head, wasCut = cut(key, maxStringBytes)
    return spelled .. "." .. head .. (wasCut and cutMarker or "")
  end
  return spelled .. "[" .. scalarText(key) .. "]"
end

-- Looks key up after the words read so far: the entry point of the form it ends with, or a
-- chain holding the words so far when it has modifiers only.
local function lookUp(spelled, negated, key)
  local full = spellingText(spelled, key)
  if type(key) ~= "string" or key == "" then
    error(full .. ": no such assertion", 3)
  end
  local start = 1
  while true do
    local stop = find(key, "_", start, true)
    local word = sub(key, start, stop and stop - 1 or #key)
    if negators[word] then
      negated = not negated
    elseif not noops[word] then
      local name = names[word]
      if name == nil or stop ~= nil then error(full .. ": no such assertion", 3) end
      return entries[name][negated]
    end
    if stop == nil then break end
    start = stop + 1
  end
  return setmetatable({spelled = full, negated = negated}, chainMeta)
end

-- (Not tail calls: lookUp's errors name the test's line, two levels up.)
chainMeta.__index = function(chain, key)
  local found = lookUp(rawget(chain, "spelled"), rawget(chain, "negated"), key)
  return found
end
chainMeta.__call = function(chain)
  error(rawget(chain, "spelled") .. ": no such assertion", 2)
end
chainMeta.__newindex = function(chain)
  error(rawget(chain, "spelled") .. ": the assertion chain cannot be changed", 2)
end

local assertMeta = {
  __index = function(_, key)
    local found = lookUp("assert", false, key)
    return found
  end,
  -- Lua's own assert: its arguments back when v is true; otherwise a failure like the forms',
  -- with message as its text ("assertion failed!" without one).
  __call = function(_, ...)
    local v, message = ...
    if v then return ... end
    local text, detail = "assertion failed!", valueDetail(v)
    if type(message) == "string" or type(message) == "number" then
      text = authorText(message)
    elseif message ~= nil then
      detail = detail .. "\nMessage:\n" .. show(message)
    end
    fail(text, detail)
  end,
}

return setmetatable({}, assertMeta)
