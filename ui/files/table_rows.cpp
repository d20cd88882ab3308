// INSERT and DELGLOSS: a blank row before or after the current one, made by
// shifting the following records down under a lock of the whole table, and
// the deletion of the current row with its pack.
#include <algorithm>
#include <vector>

#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/files/file_utils.h"

namespace velt {

using dialog::Pos;

namespace {

constexpr std::string_view kQuestion = "Вставить стpоку?"_cp;
constexpr std::string_view kBefore = " До"_cp;
constexpr std::string_view kAfter = "После"_cp;

// 1 = before, 2 = after, 0 = Esc. The screen and colour come back as they were.
int AskWhere(Context& ctx) {
  Console& con = ctx.console();
  const dialog::Layout at = dialog::Layout::Read(ctx);
  const std::string cfr = dialog::TextVar(ctx, "CFR");
  dialog::ScreenSlotScope slot(con);
  dialog::ColorScope color(con, cfr);
  BOXTENJ(ctx, at.y_srm - 2, at.x_srm - 15, at.y_srm + 2, at.x_srm + 15, at.ibox);
  const int row = Pos(at.y_srm);
  const int col = Pos(at.x_srm - 12);
  con.Write(row, col, kQuestion);
  const int before_col = col + static_cast<int>(kQuestion.size()) + 1;
  const int slash_col = before_col + static_cast<int>(kBefore.size());
  con.Write(row, slash_col, "/");
  return con.Menu(
      {{row, before_col, std::string(kBefore), {}}, {row, slash_col + 1, std::string(kAfter), {}}},
      1);
}

// The record's contents as they move down: every field and the deleted mark,
// so that a marked record stays marked after the shift.
struct RowImage {
  std::vector<Value> fields;
  bool deleted = false;
};

RowImage Take(const WorkArea& a) {
  RowImage r;
  r.fields.reserve(a.FieldCount());
  for (int i = 0; i < a.FieldCount(); ++i) r.fields.push_back(a.Get(i));
  r.deleted = a.Deleted();
  return r;
}

bool Put(Context& ctx, WorkArea& a, const RowImage& r) {
  for (int i = 0; i < a.FieldCount(); ++i)
    if (!ctx.Check([&] { return a.Put(i, r.fields[i]); })) return false;
  if (r.deleted != a.Deleted())
    return ctx.Check([&] { return r.deleted ? a.Delete() : a.Recall(); });
  return true;
}

// Shifts records first..last one place down: the carried (blank) row goes
// into `first`, the old last row into the appended record.
void ShiftDown(Context& ctx, WorkArea& a, uint32_t first) {
  RowImage carried = Take(a);  // the appended blank record
  const uint32_t last = a.RecCount();
  // By record number, so that an order or a filter cannot skip a record.
  for (uint32_t rec = first; rec <= last; ++rec) {
    if (!ctx.Check([&] { return a.Goto(rec); })) return;
    RowImage old = Take(a);
    if (!Put(ctx, a, carried)) return;
    carried = std::move(old);
  }
}

}  // namespace

bool INSERT(Context& ctx) {
  constexpr std::string_view kBusy = "ПОДОЖДИТЕ...ФАЙЛ ЗАHЯТ...И ПОПРОБУЙТЕ ЕЩЕ РАЗ"_cp;
  const int where = AskWhere(ctx);
  if (where == 0) return false;
  WorkArea& a = ctx.area();
  if (!a.FLock()) {
    WARNWRITE(ctx, kBusy);
    a.Unlock();
    return true;
  }
  bool lost_lock = false;
  {
    dialog::ScreenSlotScope slot(ctx.console());
    MSGWRITE(ctx, "ЖДИТЕ...ВСТАВЛЯЮ HОВУЮ ЗАПИСЬ..."_cp);
    const uint32_t n = a.RecNo();
    if (ctx.Check([&] { return a.AppendBlank(); })) {
      // A shared append trades every lock for one on the new record: take the
      // whole table back before the rows move. Should another station get in
      // between, the blank row stays at the end.
      lost_lock = !a.FLock();
      if (!lost_lock) {
        // At end of file (an empty table, say) the new record is the appended one.
        const uint32_t target = std::min(where == 1 ? n : n + 1, a.RecCount());
        ShiftDown(ctx, a, target);
        // The moved rows go to disk now: a table kept open for editing must
        // not hold its last row only in memory until it is closed.
        ctx.Check([&] { return a.Commit(); });
        ctx.Check([&] { return a.Goto(target); });
      }
    }
  }
  if (lost_lock) WARNWRITE(ctx, kBusy);  // after the slot is free again
  a.Unlock();
  return true;
}

void DELGLOSS(Context& ctx) {
  dialog::ScreenSlotScope slot(ctx.console());
  if (!YES_OR_NO(ctx, " У Д А Л И Т Ь "_cp, "Текущую запись?"_cp, 2)) return;
  MSGWRITE(ctx, "Ждите... Удаляю..."_cp);
  WorkArea& a = ctx.area();
  if (!ctx.Check([&] { return a.Delete(); })) return;
  if (!ctx.Check([&] { return a.Pack(); })) return;
  ctx.Check([&] { return a.GoTop(); });
}

}  // namespace velt
