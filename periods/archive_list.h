// DATEARH: the months kept as period directories in a directory (the
// working directory or a drive), offered as a list to pick one from.
#pragma once

#include <string>
#include <vector>

#include "runtime/expr/context.h"
#include "runtime/value/date.h"

namespace velt {

// The first days of the months whose directories lie in `dir`, ascending:
// plain directories (no dot names) named "YYYY.MM" exactly, with a valid
// month. Files, other names (1TEST, replaced.1996.04, .new.1996.04) are left
// out. A directory that cannot be read gives no months.
std::vector<Date> ArchiveMonths(const std::string& dir);

// The list label of a month: a blank, the eight-character name of MONTH, a
// blank, the year in four digits, a blank (15 characters).
std::string ArchiveLabel(Context& ctx, const Date& d);

// Shows "Читаю список архивов...", reads the months of `disk_path` and offers
// them in the " А Р Х И В " window (colour CDICT) from the oldest. Returns
// the chosen month's first day, or an empty date on Esc or an empty list.
// The screen and the colour are left as they were.
Date DATEARH(Context& ctx, const std::string& disk_path);

}  // namespace velt
