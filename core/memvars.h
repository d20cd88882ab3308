// Typed access to the public memvars the core reads and writes by name. A
// missing or mistyped memvar is EvalError(gen::kNoVar), as an undefined name
// in a stored expression would be.
#pragma once

#include <string>
#include <string_view>

#include "runtime/expr/context.h"
#include "runtime/value/trim.h"
#include "ui/dialogs/dialog_support.h"

namespace velt::core {

using dialog::IntVar;
using dialog::NumberVar;
using dialog::TextVar;

bool FlagVar(Context& ctx, std::string_view name);
// Element i (1-based) of a public array as text; "" when it is not a text.
// An array that does not exist, or a bound outside it, is an EvalError.
std::string ArrayText(Context& ctx, std::string_view array, int i);
// Length of a public array (0 when it does not exist).
int ArrayLength(Context& ctx, std::string_view array);

// Value of a field of the configuration table (area I), under Protect: a
// fault goes to the error handler, whose default value is returned.
Value ConfigField(Context& ctx, std::string_view field);

std::string Upper(std::string_view s);

}  // namespace velt::core
