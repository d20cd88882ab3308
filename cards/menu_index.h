// The box of " Индекс ": rebuild every index of the period, or choose the
// journal's order.
//
// Lines: " Сортировать все ...  ", the separator, then the orders, each
// " " + "√" (the order in force) or "-" + its text: " поступлению        "
// (record order, 0) and INDEX_PRM[k] for each order k of "index.vlt".
// Any choice sets LEVEL2_3 to the item and RETR to 2 and closes both menu
// levels, so the journal shows the result at once.
#pragma once

#include <string>

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// Item 1 rebuilds every index (CREATENTX(.T.), with its notices) and
// reopens them in the stored order (OPENNTX); item 2 and later make order
// item-2 the asset table's controlling order and store it in
// I->REGIM_SORT. Opens on item LEVEL2_3. Returns " ".
std::string MENUINDEX(Context& ctx, int y1, int x1, int y2, int x2);

// Registers MENUINDEX(Y1, X1, Y2, X2) and puts it into the main menu's box
// slot 3.
void InstallIndexMenu(Context& ctx);

}  // namespace velt
