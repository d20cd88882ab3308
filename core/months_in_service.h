// The months an asset has been in service before the open month, from the
// date it was put into service: the rule the card, the import and the month
// check share, so that all three agree on the first month of depreciation.
#pragma once

#include <optional>

#include "runtime/value/date.h"

namespace velt {

// Whole months from the month of `date_in` to the open month
// (`open_year`, `open_month`), never below 0: any day of November 2026 gives 1
// in December 2026 (charged in December), any day of December gives 0 there
// (first charged in January). An empty date gives nothing: the caller keeps
// what the record holds.
std::optional<int> MonthsInService(Date date_in, int open_year, int open_month);

}  // namespace velt
