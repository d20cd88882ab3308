// The " Печать " box of the main menu (MENUPRINT) and the card print
// (ACCOLPT1, its first item). The box stays open after a report, on the item
// just used (LEVEL2_4), so that several documents can be printed in a row.
#pragma once

#include <string>
#include <vector>

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// The box at (y1, x1)-(y2, x2) in CMENU with TBOX; LEVEL is 2 while it waits.
// Esc or a menu hot key leaves it. Returns " ".
std::string MENUPRINT(Context& ctx, int y1, int x1, int y2, int x2);

// The seven prompts, in order (items 6 and 7 end with I->DEBET and
// I->KREDIT as the conversion without width gives them).
std::vector<std::string> PrintMenuPrompts(Context& ctx);

// One filled copy of "account.prn" per marked asset (MARK not 0, the journal's
// order and filter), or for the current asset; NN is the asset's position in
// the pass. The asset table is left on the record that was current.
void ACCOLPT1(Context& ctx);

void RegisterPrintMenuFunctions(FunctionTable& table);

}  // namespace velt
