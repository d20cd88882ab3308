// Cells read as asset fields: the date spellings of spreadsheets, with the
// century of a two-digit year decided as the program decides it.
#include "tools/import/cell_check.h"

#include <gtest/gtest.h>

namespace velt::tools {
namespace {

TEST(CellValue, DatesInEverySpellingAndTheCenturyOfTwoDigitYears) {
  const FieldDesc date{"DATE_IN", FieldType::kDate, 8, 0};
  struct Case {
    const char* cell;
    const char* dtos;  // nullptr: refused
  };
  const Case cases[] = {
      {"15.06.2026", "20260615"}, {"15/06/2026", "20260615"}, {"2026-06-15", "20260615"},
      {"20260615", "20260615"},
      // dd.mm.yy: 50..99 in the 1900s, 00..49 in the 2000s.
      {"15.06.26", "20260615"},   {"01.01.00", "20000101"},   {"31.12.49", "20491231"},
      {"01.01.50", "19500101"},   {"31.12.99", "19991231"},
      {"31.02.2026", nullptr},    {"2026-13-01", nullptr},    {"15.6.2026", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Value v;
    std::string why;
    const bool ok = CellValue(c.cell, date, &v, &why);
    ASSERT_EQ(ok, c.dtos != nullptr) << why;
    if (ok) EXPECT_EQ(v.date().ToDtos(), c.dtos);
  }
}

}  // namespace
}  // namespace velt::tools
