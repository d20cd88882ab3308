// The box of " Учет ": every item stands for a journal key (Ins, Enter, Del,
// F3, F4, F5, F8, and Esc for " Выход "). Choosing one records the key
// (MenuCommand, LEVEL2_1 := the item) and closes both menu levels.
#pragma once

#include <string>

#include "runtime/expr/context.h"

namespace velt {

// The box at the given corners, opening on item LEVEL2_1. Returns " ".
std::string MENUACCO(Context& ctx, int y1, int x1, int y2, int x2);

}  // namespace velt
