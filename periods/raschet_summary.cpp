/*
 * Words the calculation's outcome in code page 866 and tests beforehand whether the month can be
 * calculated at all.
 */
#include "periods/raschet_summary.h"

#include "runtime/platform/cp866.h"

namespace velt {

std::string CalculationDone(const CalcCounts& counts) {
  return std::string("Расчет выполнен: "_cp) + std::to_string(counts.assets) +
         std::string(" карточек, "_cp) + std::to_string(counts.postings) +
         std::string(" проводок"_cp);
}

// Tests only that the name resolves, not the contents: with an empty table RunCalculation still
// returns false.
bool HasComputationTable(Context& ctx) { return ctx.areas().Resolve("come.vlt").has_value(); }

std::string_view NoComputationTable() { return "В месяце нет таблицы расчетов (come.vlt)"_cp; }

}  // namespace velt
