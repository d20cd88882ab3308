// Reading the configuration arrays that link dictionaries to the asset
// table (DICT_*, ACCO_*, FILTER_*), as the glossary needs them.
#pragma once

#include <string>
#include <string_view>

#include "runtime/expr/context.h"

namespace velt {

// The number held by a size memvar (SIZE_DICT, SIZE_ACCO, SIZE_FILTE); 0
// when it is missing or not a number.
int ConfigSize(Context& ctx, std::string_view size_var);

// Element i (1-based) of a configuration array, trimmed on both sides; a
// missing array or element is an EvalError, as in a stored expression.
std::string ConfigText(Context& ctx, std::string_view array, int i);

// Two DOS file names of the same file: equal without regard to case; an
// empty name names nothing.
bool SameFileName(std::string_view a, std::string_view b);

}  // namespace velt
