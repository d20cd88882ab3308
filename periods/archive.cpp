/*
 * Runs the archive box: each pass of MENUARHIV hands the chosen item to one of four procedures,
 * which leave everything as it was when no drive or month is picked. Save and load follow one
 * chain: close the tables, fill a scratch directory, commit it, and reopen the tables whether or
 * not that worked. One DirResult runs through the chain, so the first failure stops the later
 * steps and is the one reported. RETR carries the outcome back to the menu.
 */
#include "periods/archive.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/memvars.h"
#include "core/period.h"
#include "core/start_up.h"
#include "periods/archive_list.h"
#include "periods/inpmonth.h"
#include "periods/month_switch.h"
#include "periods/period_files.h"
#include "periods/period_support.h"
#include "runtime/platform/dos_error.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/drives.h"
#include "runtime/platform/file_system.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/files/file_utils.h"
#include "ui/hooks/feature_hooks.h"
#include "ui/menu/menu_keys.h"

namespace velt {
namespace {

// The order is tied to the switch in MENUARHIV: items 1 to 4 save, load, switch and delete.
constexpr std::string_view kItems[] = {" сохранить    "_cp, " восстановить "_cp,
                                       " пеpеключить  "_cp, " удалить      "_cp};
constexpr std::string_view kOpenMonth = "Текущий аpхив удалять  H Е Л Ь З Я !!!"_cp;
constexpr std::string_view kDeleteAsk = "У д а л и т ь   а p х и в ?"_cp;
constexpr std::string_view kNotSaved = "Архив не сохранен: "_cp;
constexpr std::string_view kSaved = "Архив записан на "_cp;
constexpr std::string_view kNotLoaded = "Архив не восстановлен: "_cp;
constexpr std::string_view kKeptNote = "Прежние данные месяца сохранены в "_cp;
constexpr std::string_view kNoSelection = "Выборка не подключена: показаны все записи"_cp;

// A T_DATE that does not hold a date gives an empty date.
Date WorkingDate(Context& ctx) {
  Value v = core::ConfigField(ctx, "T_DATE");
  return v.is_date() ? v.date() : Date();
}

// The file name is turned from UTF-8 into CP866 to match the message texts it is joined to; only
// its last part is shown.
std::string Why(const DirResult& r) {
  return Utf8ToCp866(fs::BaseName(r.file)) + ": " + SystemErrorText(r.error);
}

// "A:" or "B:", the drive whose directory DISKAB gave.
std::string DriveName(Context& ctx, const std::string& dir) {
  std::string work = ctx.areas().working_dir();
  if (work.empty()) work = fs::CurrentDir();
  // The letter is found by working out the directory of A: again from the same working directory.
  // Whatever differs from it is reported as B:.
  const char letter = DiskDriveRoot('A', work).dir == dir ? 'A' : 'B';
  return std::string(1, letter) + ":";
}

void ApplySelection(Context& ctx) {
  FeatureHooks& h = Hooks(ctx);
  // The hook may be unset. The journal then stays unfiltered, and the user is told so.
  if (h.init_filter) h.init_filter(ctx);
  else WARNWRITE(ctx, kNoSelection);
}

}  // namespace

void MENUARHIV(Context& ctx, int y1, int x1, int y2, int x2) {
  ProcScope proc(ctx, "MENUARHIV", __LINE__);
  Console& con = ctx.console();
  dialog::ColorScope color(con, core::TextVar(ctx, "CMENU"));
  BOXTENJ(ctx, y1, x1, y2, x2, core::TextVar(ctx, "TBOX"));
  proc.Private("LEVEL", Value::Int(2));
  int item = core::IntVar(ctx, "LEVEL2_6");
  for (;;) {
    con.SetColor(core::TextVar(ctx, "CMENU"));
    std::vector<MenuItem> items;
    for (int i = 0; i < 4; ++i) items.push_back({y1 + 1 + i, x1 + 1, std::string(kItems[i]), {}});
    {
      // The inner block ends the hot keys before the chosen action runs, so they work only while
      // the box waits.
      MenuHotKeys hot(ctx, /*box=*/true);
      item = con.Menu(items, item < 1 ? 1 : item);
    }
    if (item == 0) break;
    const std::string screen = SaveScreen(ctx);
    const Value before = *ctx.vars().Find("RETR");
    // RETR is set to 1 so that a 0 found afterwards can only come from the action. RETR must
    // already exist here, as its old value has just been copied.
    ctx.vars().Assign("RETR", Value::Int(1));
    switch (item) {
      case 1: SAVEARHIV(ctx); break;
      case 2: LOADARHIV(ctx); break;
      case 3: OLDARHIV(ctx); break;
      default: DELARHIV(ctx); break;
    }
    const Value* retr = ctx.vars().Find("RETR");
    if (retr && retr->is_num() && retr->num() == 0) {
      ctx.vars().Assign("LEVEL2_6", Value::Int(item));
      // The first Esc ends this loop at the next Menu call, and the second is left for the main
      // menu. RETR stays 0 for the caller; in the other branch the caller's value is put back.
      con.Stuff({key::kEsc, key::kEsc});
    } else {
      ctx.vars().Assign("RETR", before);
    }
    RestoreScreen(ctx, screen);
  }
}

void SAVEARHIV(Context& ctx) {
  ProcScope proc(ctx, "SAVEARHIV", __LINE__);
  const std::string drive = DISKAB(ctx);
  if (drive.empty()) return;
  WorkArea& assets = ctx.areas().area(area::kAssets);
  // The record number has to be taken before CLOSEDBF, while the table still has a current record.
  const uint32_t rec = assets.RecNo();
  CLOSEDBF(ctx);

  const std::string bal = core::TextVar(ctx, "BAL_PATH");
  // The open month's own name: a date left on another month by "Нет" at F8
  // must not file this month's data under that one.
  const std::string period = fs::BaseName(bal);
  const std::string scratch = ScratchDirFor(drive, period);
  std::string kept;
  // Runs before StartScratch, so it meets only what earlier runs left behind and not the scratch
  // directory of this save.
  RecoverScratchDirs(drive);
  DirResult r = StartScratch(scratch);
  if (r.ok()) r = CopyPeriodFiles(ctx, bal, scratch);
  if (r.ok()) r = CommitScratch(ctx, scratch, drive + "/" + period, drive, period, &kept);
  if (r.ok()) {
    // The drive keeps one copy of a month: the earlier one goes.
    if (!kept.empty()) RemoveTree(kept);
  } else {
    RemoveTree(scratch);
  }

  // Reached after a failure too: the journal must be open again before the message is shown. The
  // selection comes before Goto, since applying it may move the cursor.
  OPENDBF(ctx);
  OPENNTX(ctx);
  ApplySelection(ctx);
  ctx.Check([&] { return assets.Goto(rec); });
  // The selection was applied here and the cursor put back: a redraw of the
  // frame would apply it again and lose the record.
  ctx.vars().Assign("RETR", Value::Int(0));
  if (!r.ok())
    WARNWRITE(ctx, std::string(kNotSaved) + Why(r));
  else
    WARNWRITE(ctx, std::string(kSaved) + DriveName(ctx, drive));
}

void LOADARHIV(Context& ctx) {
  ProcScope proc(ctx, "LOADARHIV", __LINE__);
  const std::string drive = DISKAB(ctx);
  if (drive.empty()) return;
  const Date d = DATEARH(ctx, drive);
  if (d.empty()) return;
  // The last question comes before CLOSEDBF, so a refusal leaves the open tables alone.
  if (!MayReplaceMonth(ctx, d)) return;

  CLOSEDBF(ctx);
  const std::string cur = core::TextVar(ctx, "CUR_PATH");
  const std::string period = PeriodName(d);
  const std::string local = cur + "/" + period;
  const std::string scratch = ScratchDirFor(cur, period);
  std::string kept;
  RecoverScratchDirs(cur);
  DirResult r = StartScratch(scratch);
  // Files of the local month that the drive's copy lacks stay.
  if (r.ok() && fs::IsDirectory(local)) r = CopyPeriodFiles(ctx, local, scratch);
  // Copied second so that the drive's files win. With A and B in the local month and only B on the
  // drive, the scratch directory ends up with the local A and the drive's B.
  if (r.ok()) r = CopyPeriodFiles(ctx, drive + "/" + period, scratch);
  if (r.ok()) r = CommitScratch(ctx, scratch, local, cur, period, &kept);
  // T_DATE has not been changed yet, so the month that was open before is the one opened again.
  if (!r.ok()) {
    RemoveTree(scratch);
    OpenCurrentMonth(ctx);
    WARNWRITE(ctx, std::string(kNotLoaded) + Why(r));
    return;
  }
  // The restored month is already in place at this point. If the date cannot be stored, the tables
  // are still reopened, without a rebuild.
  if (!StoreWorkingDate(ctx, d)) {
    OpenCurrentMonth(ctx);
    return;
  }
  OpenCurrentMonth(ctx, /*rebuild=*/true);
  if (!kept.empty()) WARNWRITE(ctx, std::string(kKeptNote) + fs::BaseName(kept));
}

void OLDARHIV(Context& ctx) {
  ProcScope proc(ctx, "OLDARHIV", __LINE__);
  const Date d = DATEARH(ctx, core::TextVar(ctx, "CUR_PATH"));
  if (d.empty()) return;
  // Closing waits until a month is chosen, so Esc in the list costs nothing.
  CLOSEDBF(ctx);
  StoreWorkingDate(ctx, d);
  OpenCurrentMonth(ctx);
}

void DELARHIV(Context& ctx) {
  ProcScope proc(ctx, "DELARHIV", __LINE__);
  const std::string cur = core::TextVar(ctx, "CUR_PATH");
  for (;;) {
    // The list is read again on each pass, so a month just deleted is no longer offered.
    const Date d = DATEARH(ctx, cur);
    if (d.empty()) break;
    const std::string dir = cur + "/" + PeriodName(d);
    // The open month is the one of BAL_PATH, which after a date changed
    // without a switch is not the month of T_DATE: both are refused.
    if (dir == core::TextVar(ctx, "BAL_PATH") || PeriodName(d) == PeriodName(WorkingDate(ctx))) {
      WARNWRITE(ctx, kOpenMonth);
      continue;
    }
    const std::string screen = SaveScreen(ctx);
    if (YES_OR_NO(ctx, "", kDeleteAsk, 2)) {
      // The files go first because a directory must be empty before it can be removed.
      DELES(ctx, "*.*", dir);
      RMDIR(dir);
    }
    RestoreScreen(ctx, screen);
  }
}

}  // namespace velt
