// The main menu in the function table and in the menu's box slots.
#pragma once

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// MENUMAIN() -> " ", MENUACCO(Y1, X1, Y2, X2) -> " ",
// MENUREGIM(Y1, X1, Y2, X2) -> " ", ONKEYMENUP(), OFKEYMENUP(), ONKEYMENUD(),
// OFKEYMENUD(). (The hot-key handlers DELKEY ... are the core's.)
void RegisterMenuFunctions(FunctionTable& table);

// The above, and boxes 1 (" Учет ") and 5 (" Сервис ") in
// Hooks(ctx).menu_boxes.
void InstallMenu(Context& ctx);

}  // namespace velt
