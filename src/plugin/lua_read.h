// The one layer through which the plugin host reads Lua values: arguments of API functions,
// fields of plugin tables, list items and error values. Every API family and the manifest reader
// use these readers rather than the interpreter's calls, so that a value is read the same way
// wherever it arrives.
//
// Names say what is read and how a long text is cut:
//   text...     any value: a string, or a number in the interpreter's number-to-text form, is
//               text; any other value reads as empty text. Never runs a metamethod and never
//               converts the slot in place.
//   reqText...  an argument that must be a string or a number (a number is taken as its text);
//               anything else raises the standard bad-argument error at the caller's line.
//   ...AtByte       cut at a byte count, which may split a UTF-8 sequence;
//   ...AtCodePoint  cut at a byte count, backing up so that no UTF-8 sequence is split;
//   ...Marked       cut like AtCodePoint and ending with the cut marker when it was cut.
// Positions count from 1; negative indexes count from the top as the interpreter's do.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skylark::plugin {

// True for a string or a number: a value the text readers read as text.
bool isText(lua_State* L, int idx);

// The value's text, at most limit bytes; *cut (when given) is set when bytes were dropped.
std::string textAtByte(lua_State* L, int idx, std::size_t limit = std::string::npos,
                       bool* cut = nullptr);
// The value's text, at most max bytes, never splitting a UTF-8 sequence.
std::string textAtCodePoint(lua_State* L, int idx, std::size_t max);
// The value's text, at most limit bytes and the cut marker after them when it was longer.
std::string textMarked(lua_State* L, int idx, std::size_t limit);
// The text of an error value: its string or number form, marked past the error length limit,
// or a description of its type.
std::string errorText(lua_State* L, int idx);

// A required text argument, all of its bytes (a text with a zero byte inside is not the text
// before that byte). A number argument is converted in its slot, so the view lives as long as
// the argument stays on the stack.
std::string_view reqTextView(lua_State* L, int pos);
// A required text argument, at most max bytes, into out (whose storage is reused): only the
// bytes kept are copied.
void reqTextAtByte(lua_State* L, int pos, std::size_t max, std::string& out);
// A required text argument, at most max bytes without splitting a UTF-8 sequence.
std::string reqTextAtCodePoint(lua_State* L, int pos, std::size_t max);
// A required text argument, at most limit bytes and the cut marker after them when it was longer.
std::string reqTextMarked(lua_State* L, int pos, std::size_t limit);

// A number argument, or a string holding one.
double reqNum(lua_State* L, int pos);
// def when absent or nil; otherwise as reqNum.
double optNum(lua_State* L, int pos, double def);

// The optional colour argument: white when absent or nil; a number's integer part (truncated
// toward zero) taken modulo 2^32, or 0 for a number with no integer value in the signed 64-bit
// range; a string through draw::ParseColour, raising its error as a Lua error at the caller's
// line; any other type is read as empty text (white).
std::uint32_t optColour(lua_State* L, int pos);
// The optional plate argument: 0 (no plate) when absent or nil, otherwise exactly as optColour.
std::uint32_t optPlate(lua_State* L, int pos);

// Pushes t[key] read raw (no metamethod runs); pushes nil when the value at t is not a table.
void pushRawField(lua_State* L, int t, const char* key);

}  // namespace skylark::plugin
