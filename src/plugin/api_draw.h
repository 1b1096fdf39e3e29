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

// The plugin's scratch op, zeroed (its storage kept) with kind and space set.
DrawOp& freshOp(Plugin& p, std::uint8_t kind, std::uint8_t space);
// Pushes a projected point as x, y, ok.
int pushProjected(lua_State* L, const Projected& r);
// The ground-circle maker shared by map, tac and camera.
ApiFn groundShape(std::uint8_t space, std::uint8_t kind);

}  // namespace skylark::plugin
