// The drawing tables of the plugin API. draw (overlay pixels), map (world coordinates on the
// in-game map), tac (world coordinates on the tactical view) and camera (world coordinates with
// height, through the game camera) record one DrawOp per call in the calling plugin's buffer;
// hud places text lines in a screen corner; screen reports the overlay's size. The query
// functions answer through the projection callbacks of the host's options.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/draw_op.h"
#include "plugin/options.h"
#include "plugin/plugin.h"

namespace skylark::plugin {

class Host;
class Plugin;

// Installs draw, map, tac, screen and hud.
void installDraw(Host& h, Plugin& p);
// Installs camera.
void installCamera(Host& h, Plugin& p);

// The argument readers every drawing function uses; positions count from 1. Each raises the
// interpreter's bad-argument error for a missing or mistyped argument.
double reqNum(lua_State* L, int pos);                // a number, or a string holding one
double optNum(lua_State* L, int pos, double def);    // def when absent or nil
void reqText(lua_State* L, int pos, std::string& out);   // a string, or a number as text
void optAlign(lua_State* L, int pos, std::string& out);  // a string; unchanged when absent
// A flat table of numbers {x1, y1, x2, y2, ...}; a non-number element is an error naming it.
void polyPts(lua_State* L, int pos, std::vector<double>& out);

// What one argument of a drawing function fills. Required: the coordinates, sizes and radius
// (numbers) and Text; optional with their defaults: Colour (white), Plate (none), Size 0,
// Align "", Thick 1, Round 0, Dash 0, Head 10 (into R), Dx and Dy 0 (the pixel offset in X2, Y2).
enum class arg : std::uint8_t {
  X, Y, Z, X2, Y2, Z2, W, H, R, Text, Colour, Plate, Size, Align, Pts, Thick, Round, Dash, Head,
  Dx, Dy,
};
// A drawing function recording kind in space from args, read in order from position 1.
ApiFn recorder(std::uint8_t kind, std::uint8_t space, std::vector<arg> args);

// The plugin's scratch op, zeroed (its storage kept) with kind and space set.
DrawOp& freshOp(Plugin& p, std::uint8_t kind, std::uint8_t space);
// Pushes a projected point as x, y, ok.
int pushProjected(lua_State* L, const Projected& r);
// The ground-circle maker shared by map, tac and camera.
ApiFn groundShape(std::uint8_t space, std::uint8_t kind);

}  // namespace skylark::plugin
