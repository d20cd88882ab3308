#include "periods/raschet_summary.h"

#include <unordered_set>

#include "core/memvars.h"
#include "periods/period_support.h"
#include "runtime/platform/cp866.h"
#include "ui/common/area_roles.h"

namespace velt {

std::vector<double> AssetsToCalculate(Context& ctx) {
  std::vector<double> out;
  WorkArea& assets = ctx.areas().area(area::kAssets);
  const int f = assets.used() ? assets.FieldIndex("NUMBER") : -1;
  if (f < 0) return out;
  if (core::NumberVar(ctx, "MARK") == 0) {
    if (!assets.Eof()) out.push_back(assets.GetNum(f));
    return out;
  }
  const uint32_t saved = assets.RecNo();
  for (uint32_t r = 1; r <= assets.RecCount(); ++r)
    if (ctx.Check([&] { return assets.Goto(r); }) && assets.Deleted()) out.push_back(assets.GetNum(f));
  ctx.Check([&] { return assets.Goto(saved); });
  return out;
}

int PostingsOf(Context& ctx, const std::vector<double>& numbers) {
  const std::unordered_set<double> wanted(numbers.begin(), numbers.end());
  AreaGuard guard(ctx);
  ctx.areas().Select(area::kTransient);
  WorkArea& ob = ctx.area();
  const Value* name = ctx.vars().Find("OBORDBF");
  if (!ctx.Check([&] { return ob.Use(name && name->is_char() ? name->str() : "oborot.dbf"); })) return 0;
  const int f_n = ob.FieldIndex("NUMBER"), f_s = ob.FieldIndex("SUMMA");
  int n = 0;
  if (f_n >= 0 && f_s >= 0)
    for (uint32_t r = 1; r <= ob.RecCount(); ++r)
      if (ctx.Check([&] { return ob.Goto(r); }) && !ob.Deleted() && ob.GetNum(f_s) != 0 &&
          wanted.count(ob.GetNum(f_n)) != 0)
        ++n;
  ob.Close();
  return n;
}

std::string CalculationDone(int assets, int postings) {
  return std::string("Расчет выполнен: "_cp) + std::to_string(assets) + std::string(" карточек, "_cp) +
         std::to_string(postings) + std::string(" проводок"_cp);
}

bool HasComputationTable(Context& ctx) { return ctx.areas().Resolve("come.vlt").has_value(); }

std::string_view NoComputationTable() { return "В месяце нет таблицы расчетов (come.vlt)"_cp; }

}  // namespace velt
