// Everything the program's context needs before VELT_B runs: the error
// handler and the functions of every library, registered by name, with the
// journal keys of the subsystems that have them.
#pragma once

#include "formula/formula_engine.h"
#include "runtime/expr/context.h"

namespace velt {

// REQUIRES: `engine` outlives `ctx`'s use of the formula functions.
void RegisterAll(Context& ctx, FormulaEngine& engine);

}  // namespace velt
