// The text form of a draw op, one line per op, as the runner prints what a plugin drew.
#pragma once

#include "runner/namespaces.h"

#include <string>

#include "draw/draw_op.h"

namespace larkbench {

// One line without a line break: the kind's name padded with its space tag to 14 columns,
// then the op's points, sizes and colour (RRGGBBAA), then the optional extras. Texts are
// quoted, so every op stays on one line.
std::string describe(const draw::DrawOp& op);
// The same line appended to out, with no allocation beyond out's own growth.
void describeTo(std::string& out, const draw::DrawOp& op);

}  // namespace larkbench
