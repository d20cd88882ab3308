#include "core/months_in_service.h"

#include <gtest/gtest.h>

namespace velt {
namespace {

struct MonthsCase {
  int y, m, d;          // DATE_IN (0 = empty)
  int open_y, open_m;   // the open month
  std::optional<int> months;
};

TEST(MonthsInService, CountsWholeMonthsFromTheMonthOfTheDate) {
  const MonthsCase cases[] = {
      {2026, 11, 1, 2026, 12, 1},     // first day of the month before: charged now
      {2026, 11, 30, 2026, 12, 1},    // last day of it: the same
      {2026, 12, 15, 2026, 12, 0},    // this month: first charged next month
      {2026, 6, 15, 2026, 12, 6},
      {2025, 12, 31, 2027, 1, 13},    // across a year end
      {2027, 2, 1, 2026, 12, 0},      // after the open month: never below 0
      {0, 0, 0, 2026, 12, std::nullopt},
  };
  for (const auto& c : cases) {
    const Date d = c.y ? Date::FromYmd(c.y, c.m, c.d) : Date();
    EXPECT_EQ(MonthsInService(d, c.open_y, c.open_m), c.months)
        << c.d << "." << c.m << "." << c.y << " in " << c.open_m << "." << c.open_y;
  }
}

}  // namespace
}  // namespace velt
