// What the monthly calculation says before and after it runs: that the month
// has no computation table, or how many assets it calculated and how many
// postings with an amount it wrote.
#pragma once

#include <string>
#include <string_view>

#include "periods/raschet.h"
#include "runtime/expr/context.h"

namespace velt {

// "Расчет выполнен: N карточек, M проводок".
std::string CalculationDone(const CalcCounts& counts);

// Whether the open month has its computation table "come.vlt". A month
// without one (a date changed with "Нет" and never switched to) cannot be
// calculated.
bool HasComputationTable(Context& ctx);
// "В месяце нет таблицы расчетов (come.vlt)".
std::string_view NoComputationTable();

}  // namespace velt
