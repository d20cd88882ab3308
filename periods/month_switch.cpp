/*
 * Builds the new month in a scratch directory, with the period paths pointed there while the
 * carry-over and the indexing run, and pointed back before it is put into place. The date in the
 * configuration table decides which month OpenCurrentMonth opens, so SwitchMonth writes the old
 * one first and the new one last. It reopens neither month itself.
 */
#include "periods/month_switch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memvars.h"
#include "core/period.h"
#include "core/start_up.h"
#include "periods/carry_over.h"
#include "periods/period_files.h"
#include "periods/period_paths.h"
#include "periods/period_support.h"
#include "periods/switch_probe.h"
#include "runtime/platform/dos_error.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_system.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

constexpr std::string_view kFailed = "Месяц не переведен: "_cp;

std::string Reason(const std::string& what, int err) {
  std::string s = Utf8ToCp866(what);
  if (err) s += ": " + SystemErrorText(err);
  return s;
}

}  // namespace

bool StoreWorkingDate(Context& ctx, const Date& d) {
  WorkArea& cfg = ctx.areas().area(area::kConfig);
  const int f = cfg.FieldIndex("T_DATE");
  if (!cfg.used() || f < 0) return false;
  return ctx.Check([&] { return cfg.Put(f, Value::DateV(d)); }) &&
         ctx.Check([&] { return cfg.Commit(); });
}

void OpenCurrentMonth(Context& ctx, bool rebuild) {
  // Order matters: the paths come first, and missing tables and indexes are created before the
  // step that opens them.
  SetUpPeriodDirectory(ctx, /*make_dir=*/true);
  CREATEDBF(ctx);
  OPENDBF(ctx);
  CREATENTX(ctx, rebuild);
  OPENNTX(ctx);
  ctx.vars().Assign("REDRAW", Value::Bool(true));
  ctx.vars().Assign("RETR", Value::Int(0));
}

SwitchOutcome SwitchMonth(Context& ctx, const Date& old_date, const Date& new_date) {
  SwitchOutcome out;
  const std::string cur = core::TextVar(ctx, "CUR_PATH");
  const std::string old_dir = core::TextVar(ctx, "BAL_PATH");
  const std::string period = PeriodName(new_date);
  const std::string target = cur + "/" + period;
  const std::string scratch = ScratchDirFor(cur, period);

  CLOSEDBF(ctx);
  // Closes the areas before the scratch directory goes, since their files may lie there. It leaves
  // the paths alone, so a step that fails while they name the scratch directory must point them
  // back first.
  auto fail = [&](const std::string& what, int err) {
    ctx.areas().area(area::kAssets).Close();
    ctx.areas().area(area::kPostings).Close();
    ctx.areas().area(area::kTransient).Close();
    RemoveTree(scratch);
    out.failure = Reason(what, err);
    return out;
  };

  if (!StoreWorkingDate(ctx, old_date) || ProbeAt(ctx, "date-old") != 0)
    return fail("Не удалось записать рабочую дату в config.vlt", 0);
  RecoverScratchDirs(cur);
  if (DirResult r = StartScratch(scratch); !r.ok()) return fail(r.file, r.error);
  // The journal's indexes come along: the carry-over keeps those whose keys
  // it does not touch; the others are built again below.
  std::vector<std::string> rebuilt = PeriodIndexFiles(ctx);
  const int orders = core::ArrayLength(ctx, "INDEX_NTX");
  // PeriodIndexFiles puts the INDEX_NTX names first, so dropping that many leaves only the indexes
  // not to copy: with 3 orders, 1 postings index and 2 dictionary indexes, 6 names become 3.
  rebuilt.erase(rebuilt.begin(), rebuilt.begin() + std::min<std::ptrdiff_t>(orders, static_cast<std::ptrdiff_t>(rebuilt.size())));
  if (DirResult r = CopyPeriodFiles(ctx, old_dir, scratch, rebuilt); !r.ok())
    return fail(r.file, r.error);

  PointPathsAt(ctx, scratch);
  CarryOverResult carried = CarryOver(ctx, new_date);
  if (!carried.ok) {
    PointPathsAt(ctx, old_dir);
    return fail(scratch, 0);
  }
  CREATENTX(ctx, /*log=*/true, carried.kept_indexes);
  // No result of CREATENTX is looked at, so a missing file is what shows a failed build.
  for (const std::string& ntx : PeriodIndexFiles(ctx))
    if (!fs::Exists(scratch + "/" + ntx)) {
      PointPathsAt(ctx, old_dir);
      return fail(scratch + "/" + ntx, 0);
    }
  WorkArea& assets = ctx.areas().area(area::kAssets);
  const bool committed = ctx.Check([&] { return assets.Commit(); });
  assets.Close();
  PointPathsAt(ctx, old_dir);
  if (!committed || ProbeAt(ctx, "indexes") != 0) return fail(scratch, 0);

  if (DirResult r = CommitScratch(ctx, scratch, target, cur, period, &out.kept); !r.ok())
    return fail(r.file, r.error);
  // The new month is complete on disk; only the date still names the old one.
  // Should this write fail, the next start opens the old month, intact.
  if (!StoreWorkingDate(ctx, new_date) || ProbeAt(ctx, "date-new") != 0) {
    // Not through `fail`: the scratch directory has already been renamed. `ok` stays false
    // although the new month is in place, and `kept` may already name the replaced one.
    out.failure = Reason("Не удалось записать рабочую дату в config.vlt", 0);
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace velt
