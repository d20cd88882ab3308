// The month-end functions in the evaluator's function table: INPMONTH,
// MENUARHIV, SAVEARHIV, LOADARHIV, OLDARHIV, DELARHIV, DATEARH, COMETABLE,
// MENUTABLE and TABLEFUNC, thin adapters over the typed functions.
#pragma once

#include "runtime/expr/function_table.h"

namespace velt {

void RegisterMonthFunctions(FunctionTable& table);

}  // namespace velt
