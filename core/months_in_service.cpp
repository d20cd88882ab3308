/*
 * Counts both dates as year * 12 + month, as in 24324 - 24323 = 1, ignoring the day.
 */
#include "core/months_in_service.h"

#include <algorithm>

namespace velt {

std::optional<int> MonthsInService(Date date_in, int open_year, int open_month) {
  if (date_in.empty()) return std::nullopt;
  const int months = (open_year * 12 + open_month) - (date_in.year() * 12 + date_in.month());
  return std::max(0, months);
}

}  // namespace velt
