// Cells read as asset fields: the date spellings of spreadsheets, with the
// century of a two-digit year decided as the program decides it, and the
// numbers as a Russian spreadsheet writes them.
#include "tools/import/cell_check.h"

#include <gtest/gtest.h>

#include "runtime/platform/cp866.h"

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

TEST(CellValue, NumbersAsARussianSpreadsheetWritesThem) {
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

TEST(CellValue, YesAndNoAsSpreadsheetsWriteThem) {
  const FieldDesc flag{"IN_SERVICE", FieldType::kLogical, 1, 0};
  const struct {
    const char* cell;
    int want;  // 1 true, 0 false, -1 refused
  } cases[] = {{"да", 1}, {"Нет", 0}, {"ИСТИНА", 1}, {"ЛОЖЬ", 0}, {"T", 1}, {"false", 0}, {"1", 1}, {"", 0}, {"может", -1}};
  for (const auto& c : cases) {
    Value v;
    std::string why;
    const bool ok = CellValue(Utf8ToCp866(c.cell), flag, &v, &why);
    EXPECT_EQ(ok, c.want >= 0) << c.cell << ": " << why;
    if (ok) {
      EXPECT_EQ(v.log(), c.want == 1) << c.cell;
    }
  }
}

}  // namespace
}  // namespace velt::tools
