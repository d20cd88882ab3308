// The marks-and-selection subsystem in the function table and in the
// journal's key table.
//
// Functions by name: DELVELT(), FINDVELT(FLD_PTR, Y1, X1, Y2, X2) -> " ",
// SELEKT(LOG, FLD_PTR, Y1, X1, Y2, X2) -> " ", MARKRECALL() -> " ",
// INITFILTER(), INPFILTER(Y1, X1, Y2, X2), DELFILTER() (hot-key arguments
// are ignored). The start-up calls INITFILTER and CLOSEDBF calls MARKRECALL
// by these names once they are registered.
//
// Journal keys: Del DELVELT(); F6 INPFILTER(Y_SRM-3, X_SRM-20,
// Y_SRM+SIZE_FILTE, X_SRM+20); F7 FINDVELT(column, Y_SRM-2, X_SRM-30,
// Y_SRM+2, X_SRM+30); "-" and "+" SELEKT(.F. / .T., column, Y_SRM-3,
// X_SRM-30, Y_SRM+3, X_SRM+30). A fault inside an action goes to the error
// handler and the journal goes on.
#pragma once

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

void RegisterSelectionFunctions(FunctionTable& table);
void InstallSelectionJournalKeys(Context& ctx);
// Both of the above.
void InstallSelection(Context& ctx);

}  // namespace velt
