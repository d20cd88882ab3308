// The journal's search in the current column (F7).
#pragma once

#include <string>

#include "runtime/expr/context.h"

namespace velt {

// Asks for a value of the field of journal column `fld_ptr` (JOUR_FLD,
// starting empty at the field's width) in the "  И С К А Т Ь " window at the
// given corners and moves the asset table to the first record holding it.
// The search goes through the last order of "index.vlt" whose key is exactly
// the field's name (seek), otherwise from the first record in the current
// order (the "=" of the language). The selection in force applies: a hidden
// record is not found. The journal's order is kept. Found: RETR := 2. Not
// found: the bell, "Поиск не удачен..." and the record stays where it was.
// Column 1 (the marks) and Esc return at once. Returns " ".
std::string FINDVELT(Context& ctx, int fld_ptr, double y1, double x1, double y2, double x2);

}  // namespace velt
