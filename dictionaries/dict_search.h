// The forward search of the dictionary pick window (F6).
#pragma once

#include <string>

#include "runtime/expr/context.h"

namespace velt {

// Asks for the search text (the private VAR_FIND, kept between searches of
// one pick window) in a box over the screen, then finds, starting one record
// after the current one and going forward in the current order to the end,
// the first record whose list line (`list_expr` evaluated on it) contains the
// trimmed text; an all-blank text is looked for as it is. Found: the area
// stands on it and the result is true. Esc: false, nothing moves. Not found:
// the bell, the warning PMSGFIND2, the pointer back where it was, false.
// The screen and the colour are put back in every case.
bool SearchDictionary(Context& ctx, const std::string& list_expr);

// The search itself: from the record after the current one forward; on a
// miss the pointer goes back and the result is false.
bool FindForward(Context& ctx, const std::string& list_expr, const std::string& text);

}  // namespace velt
