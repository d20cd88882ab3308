// The asset's history printed from the template "history.prn" (F5 in the
// card's history): section 1 once, with the asset current (the inventory
// card's heading); section 2 for each month, newest first; section 3 for
// each posting of the month that is not a charge, after its month; section
// 4 once at the end. What the sections see besides the card's fields:
//   HMONTH    the month, as the history names it ("ДЕКАБРЬ  2026")
//   HFIRST    .T. on the first month the asset has a card
//   HDEBET, HKREDIT, HCHARGE, HSALDO, HDIVISION   the month's figures
//   HPDEBET, HPKREDIT, HPSUMMA                    the posting of section 3
//   HCOUNT    the number of months
// Amounts carry the amount format's width and decimals (I->FORMAT, only
// read), rounded half away from zero.
#pragma once

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// "Печатать?", then the history of the current asset of area 1. A missing
// template is told, and nothing printed.
void HISTLPT1(Context& ctx);

// Registers HISTLPT1.
void RegisterHistoryPrintFunctions(FunctionTable& table);

}  // namespace velt
