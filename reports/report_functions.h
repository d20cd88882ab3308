// The printing subsystem's entry points: its functions in the evaluator's
// function table (templates and stored expressions may call them) and the
// typed links other features print through (Hooks(ctx): ques_print, mprints,
// dblpt1, and the " Печать " box of the main menu).
#pragma once

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

void RegisterReportFunctions(FunctionTable& table);
void InstallReportHooks(Context& ctx);

}  // namespace velt
