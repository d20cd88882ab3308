/*
 * Works out the directory of the open month and publishes it. SetUpPeriodDirectory joins CUR_PATH
 * and the PeriodName of I->T_DATE, then gives the result to expressions through BAL_PATH and
 * USE_PATH and to the table engine as its search path.
 */
#include "core/period.h"

#include <cstdio>

#include "core/memvars.h"
#include "runtime/platform/file_system.h"

namespace velt {

std::string GETDIR(Context& ctx) {
  const std::string& dir = ctx.areas().working_dir();
  // At the root the directory part is empty, so CUR_PATH + "/" + name stays right.
  return dir == "/" ? std::string() : dir;
}

bool MKDIR(const std::string& path) { return fs::MakeDir(path) == 0; }

bool RMDIR(const std::string& path) { return fs::RemoveDir(path) == 0; }

std::string PeriodName(const Date& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%4d.%02d", d.year(), d.month());
  return buf;
}

void SetUpPeriodDirectory(Context& ctx, bool make_dir) {
  Value t_date = core::ConfigField(ctx, "T_DATE");
  Date d = t_date.is_date() ? t_date.date() : Date();
  // CUR_PATH is "" at the root, so May 2026 there gives "/2026.05" with a single slash.
  std::string bal = core::TextVar(ctx, "CUR_PATH") + "/" + PeriodName(d);
  ctx.vars().SetPublic("BAL_PATH", Value::Char(bal));
  ctx.vars().SetPublic("USE_PATH", Value::Char(bal + "/"));
  ctx.areas().set_search_path({bal});
  if (make_dir) MKDIR(bal);
}

}  // namespace velt
