#include "core/start_month.h"

#include <cstdio>
#include <fstream>

#include "core/config.h"
#include "core/memvars.h"
#include "core/period.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_system.h"
#include "runtime/value/trim.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

// Made by the installation or a switch: its computation table is there.
bool MonthMade(const std::string& dir) {
  return fs::ResolveCaseInsensitive(fs::JoinPath(dir, "come.vlt")).has_value();
}

// The record count of a table's header; 0 when it cannot be read.
uint32_t RecordsIn(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[8] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return 0;
  // The count is stored low byte first in bytes 4 to 7: 2C 01 00 00 gives 44 + 256 = 300. The cast
  // keeps the top byte's shift out of the sign bit of int.
  return h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24;
}

bool HasAssets(Context& ctx, const std::string& dir) {
  const Value* name = ctx.vars().Find("MAINDBF");
  const std::string table = name != nullptr && name->is_char() ? AllTrim(name->str()) : "velt.dbf";
  const auto path = fs::ResolveCaseInsensitive(fs::JoinPath(dir, table));
  return path && RecordsIn(*path) > 0;
}

std::string Title(Context& ctx, const Date& d) {
  return AllTrim(core::ArrayText(ctx, "MONTH", d.month())) + " " + std::to_string(d.year());
}

}  // namespace

void ChooseStartMonth(Context& ctx) {
  const Value t_date = core::ConfigField(ctx, "T_DATE");
  if (!t_date.is_date() || t_date.date().empty()) return;
  const Date named = t_date.date();
  const std::string cur = core::TextVar(ctx, "CUR_PATH");
  const std::string dir = cur + "/" + PeriodName(named);
  if (MonthMade(dir) || HasAssets(ctx, dir)) return;

  // Directory names "YYYY.MM" sort as their months do.
  std::string best;
  for (const std::string& name : fs::FindFiles(cur.empty() ? "/" : cur, "????.??", true)) {
    int y = 0, m = 0;
    if (name.size() != 7 || std::sscanf(name.c_str(), "%4d.%2d", &y, &m) != 2 || m < 1 || m > 12) continue;
    // Keeps the greatest name below the named month: for 2026.05, 2026.03 is taken and then
    // replaced by 2026.04, whatever order the names come in.
    if (name >= PeriodName(named) || name <= best || !MonthMade(cur + "/" + name)) continue;
    best = name;
  }
  if (best.empty()) return;
  // The day is set to 1, since only year and month name the directory.
  const Date open = Date::FromYmd(std::stoi(best.substr(0, 4)), std::stoi(best.substr(5, 2)), 1);
  WorkArea& cfg = ctx.areas().area(area::kConfig);
  const int f = cfg.used() ? cfg.FieldIndex("T_DATE") : -1;
  if (f < 0) return;
  const std::string ask = std::string("Месяц "_cp) + Title(ctx, named) +
                          std::string(" не создан. Открыть "_cp) + Title(ctx, open) + "?";
  if (!FRAGEN(ctx, " М Е С Я Ц "_cp, ask)) return;
  if (ctx.Check([&] { return cfg.Put(f, Value::DateV(open)); })) CommitConfig(ctx);
}

}  // namespace velt
