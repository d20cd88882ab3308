// Cells read as a field's value: the spellings of dates and numbers that
// spreadsheets write, two-digit years as the program reads them.
#include <gtest/gtest.h>

#include "runtime/platform/cp866.h"
#include "tools/import/cell_check.h"

namespace velt::tools {
namespace {

TEST(CellCheck, DatesInTheirSpellings) {
  const FieldDesc date{"DATE_IN", FieldType::kDate, 8, 0};
  const struct {
    const char* cell;
    int y, m, d;  // y 0: refused
  } cases[] = {
      {"15.03.2020", 2020, 3, 15}, {"15/03/2020", 2020, 3, 15}, {"2020-03-15", 2020, 3, 15},
      {"20200315", 2020, 3, 15},   {"15.03.20", 2020, 3, 15},   {"15.03.49", 2049, 3, 15},
      {"15.03.50", 1950, 3, 15},   {"15.03.96", 1996, 3, 15},   {"31.02.2020", 0, 0, 0},
      {"2020-13-01", 0, 0, 0},     {"март 2020", 0, 0, 0},
  };
  for (const auto& c : cases) {
    Value v;
    std::string why;
    const bool ok = CellValue(Utf8ToCp866(c.cell), date, &v, &why);
    EXPECT_EQ(ok, c.y != 0) << c.cell << ": " << why;
    if (ok && c.y) {
      EXPECT_EQ(v.date(), Date::FromYmd(c.y, c.m, c.d)) << c.cell;
    }
  }
}

TEST(CellCheck, NumbersAsARussianSpreadsheetWritesThem) {
  const FieldDesc amount{"DEBET", FieldType::kNumeric, 14, 2};
  const struct {
    const char* cell;
    bool ok;
    double x;
  } cases[] = {
      {"12000", true, 12000},  {"12 000,50", true, 12000.5}, {"12000.50", true, 12000.5},
      {"-3,5", true, -3.5},    {"", true, 0},                {"1,234,5", false, 0},
      {"1.234", false, 0},     {"12a", false, 0},            {"123456789012,00", false, 0},
  };
  for (const auto& c : cases) {
    Value v;
    std::string why;
    EXPECT_EQ(CellValue(Utf8ToCp866(c.cell), amount, &v, &why), c.ok) << c.cell << ": " << why;
    if (c.ok) {
      EXPECT_EQ(v.num(), c.x) << c.cell;
    }
  }
}

}  // namespace
}  // namespace velt::tools
