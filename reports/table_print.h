// DBLPT1: the current work area's table printed as a plain text grid, with
// no template: an optional title, the column titles between two dashed
// rules, one line per record (columns separated by " ! ") and a closing rule.
// The browse screens print with it on F5 (the computation table, the
// glossary's dictionaries).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// `fields`: one column expression per column; `titles`: as many titles, ";"
// separating the lines of one title; `title` printed above the grid ("" =
// none). Column widths come from the titles and the values on the current
// record; a value wider on another record is printed whole. True when all was
// printed; false when the user declined or gave up. The screen, the work area
// and its record are as they were.
bool DBLPT1(Context& ctx, const std::vector<std::string>& fields,
            const std::vector<std::string>& titles, std::string_view title);

// Registers DBLPT1(FIELDS_NAM, TITLES_NAM, NAZVANIE) (arrays of texts).
void RegisterTablePrintFunctions(FunctionTable& table);

}  // namespace velt
