// Everything the program's context needs before VELT_B runs: the error
// handler and the functions of every library, registered by name, with the
// journal keys of the subsystems that have them.
#pragma once

#include <iosfwd>

#include "formula/formula_engine.h"
#include "runtime/expr/context.h"

namespace velt {

// The error handler writes the report of a fatal fault to `report` (standard
// error when null). REQUIRES: `engine` and `report` outlive `ctx`'s use.
void RegisterAll(Context& ctx, FormulaEngine& engine, std::ostream* report = nullptr);

}  // namespace velt
