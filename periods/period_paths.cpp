/*
 * Lists a period's index files, and turns the path variables and the table engine to one directory
 * together.
 */
#include "periods/period_paths.h"

#include "core/memvars.h"

namespace velt {

std::vector<std::string> PeriodIndexFiles(Context& ctx) {
  std::vector<std::string> out;
  const int orders = core::ArrayLength(ctx, "INDEX_NTX");
  // These names go first, and even when empty, because SwitchMonth drops them from the front by
  // the array's length.
  for (int i = 1; i <= orders; ++i) out.push_back(core::ArrayText(ctx, "INDEX_NTX", i));
  if (const Value* v = ctx.vars().Find("OBORNTX"); v && v->is_char()) out.push_back(v->str());
  const int dicts = core::ArrayLength(ctx, "DICT_NTX");
  for (int i = 1; i <= dicts; ++i) {
    std::string n = core::ArrayText(ctx, "DICT_NTX", i);
    if (!n.empty()) out.push_back(n);
  }
  return out;
}

void PointPathsAt(Context& ctx, const std::string& dir) {
  ctx.vars().SetPublic("BAL_PATH", Value::Char(dir));
  ctx.vars().SetPublic("USE_PATH", Value::Char(dir + "/"));
  ctx.areas().set_search_path({dir});
}

}  // namespace velt
