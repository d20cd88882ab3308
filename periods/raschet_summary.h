// What the monthly calculation says before and after it runs: that the month
// has no computation table, or how many assets it calculated and how many
// postings with an amount they now have.
#pragma once

#include <string>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

// The numbers of the assets a calculation works on: every marked asset when
// MARK is not 0, else the current one (none at the end of the table).
std::vector<double> AssetsToCalculate(Context& ctx);

// The entries of the turnover table with one of `numbers` and an amount
// other than 0; the table is opened in the transient area and closed again.
int PostingsOf(Context& ctx, const std::vector<double>& numbers);

// "Расчет выполнен: N карточек, M проводок".
std::string CalculationDone(int assets, int postings);

// Whether the open month has its computation table "come.vlt". A month
// without one (a date changed with "Нет" and never switched to) cannot be
// calculated.
bool HasComputationTable(Context& ctx);
// "В месяце нет таблицы расчетов (come.vlt)".
std::string_view NoComputationTable();

}  // namespace velt
