// Mouse support over the console: when the terminal reports a mouse, its
// buttons and motion become keys (left Enter, right Esc, middle F10, motion
// arrows at 8 mickeys a step; runtime/console/mouse_keys.h). No other part
// of the program knows about the mouse.
#pragma once

#include "runtime/expr/context.h"

namespace velt {

// Starts turning mouse events into keys (motion remainders from 0) when the
// backend has a mouse; otherwise mouse events stay off.
void OPENMOUSE(Context& ctx);
// Stops it again.
void CLOSEMOUSE(Context& ctx);

}  // namespace velt
