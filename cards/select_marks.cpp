#include "cards/select_marks.h"

#include <algorithm>
#include <optional>

#include "cards/select_support.h"
#include "runtime/console/key_codes.h"
#include "runtime/expr/operators.h"
#include "runtime/platform/cp866.h"
#include "runtime/widgets/get_read.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {

constexpr std::string_view kMarkTitle = " З А С Е Л Е К Т И Р О В А Т Ь "_cp;
constexpr std::string_view kUnmarkTitle = " Р А З С Е Л Е К Т И Р О В А Т Ь "_cp;
constexpr std::string_view kMarking = "Сейчас заселектируем..."_cp;
constexpr std::string_view kUnmarking = "Сейчас разселектируем..."_cp;
constexpr std::string_view kNotOnMarks = "По полю метки селектирование не осуществляется..."_cp;
constexpr std::string_view kRecalling = "Удаляю метки..."_cp;
constexpr std::string_view kFrom = " с "_cp;
constexpr std::string_view kTo = "по "_cp;

// Marks or unmarks the records of `a` whose field `field` lies in
// [lower, upper]; returns the change of the mark count.
long MarkRange(Context& ctx, WorkArea& a, int field, bool log, const Value& lower,
               const Value& upper) {
  // Counts changes of state, not matches: marking the same range twice adds nothing the second
  // time.
  long delta = 0;
  ctx.Check([&] { return a.GoTop(); });
  while (!a.Eof()) {
    Value v = a.Get(field);
    // Both ends are included, and reversed bounds match nothing: with 10 and 5, the value 7
    // already fails 10 <= 7.
    if (Compare(ctx, NodeKind::kLe, lower, v) && Compare(ctx, NodeKind::kLe, v, upper)) {
      if (log && !a.Deleted()) {
        if (ctx.Check([&] { return a.Delete(); })) ++delta;
      } else if (!log && a.Deleted()) {
        if (ctx.Check([&] { return a.Recall(); })) --delta;
      }
    }
    // A failed skip must end the loop, since end of file might then never be reached. The changes
    // counted so far are still returned.
    if (!ctx.Check([&] { return a.Skip(1); })) break;
  }
  return delta;
}

}  // namespace

std::string SELEKT(Context& ctx, bool log, int fld_ptr, double y1, double x1, double y2,
                   double x2) {
  ProcScope proc(ctx, "SELEKT", __LINE__);
  // This test has to come before AssetField: the loader stores "delete()" as the field of column
  // 1, and that is an expression, not a field name, so the lookup would throw.
  if (fld_ptr == 1) {
    WARNWRITE(ctx, kNotOnMarks);
    select::SetRetr(ctx, 1);
    return " ";
  }
  select::ScreenKeeper keep(ctx);
  select::DrawDialog(ctx, y1, x1, y2, x2, log ? kMarkTitle : kUnmarkTitle);

  const std::string field = select::ColumnField(ctx, fld_ptr);
  const std::string heading = select::ColumnHeading(ctx, fld_ptr);
  const Value empty = NULVAR(select::AssetField(ctx, field));
  Value lower = empty, upper = empty;

  Console& con = ctx.console();
  const int row = dialog::Pos(y1) + 2, col = dialog::Pos(x1) + 2;
  con.SetCursor(1);
  ReadSession read(ctx);
  con.Write(row, col, heading + std::string(kFrom));
  // The read keeps a pointer to the bound, so lower and upper must live until Run returns. Both
  // prompts are three characters long, so the two entry fields line up: a heading of 10 puts each
  // at col + 13.
  read.Add(GetField::Ref(row, con.Col(), &lower));
  con.Write(row + 2, col + static_cast<int>(heading.size()), kTo);
  read.Add(GetField::Ref(row + 2, con.Col(), &upper));
  int key = read.Run();
  con.SetCursor(0);
  if (key == key::kEsc) {
    select::SetRetr(ctx, 1);
    return " ";
  }

  MSGWRITE(ctx, log ? kMarking : kUnmarking);
  WorkArea& a = ctx.areas().area(area::kAssets);
  const uint32_t recno = a.RecNo();
  // Done before the walk, so a lower bound of 100 alone selects exactly 100.
  if (upper.IsEmpty()) upper = lower;
  long delta = MarkRange(ctx, a, a.FieldIndex(field), log, lower, upper);
  // Unmarking marks the counter never saw must not take the count below 0:
  // at -1 the journal would show "Помечено -1" and Del would act on the
  // marked records only, deleting nothing when none is left.
  select::SetMarkCount(ctx, std::max(0L, select::MarkCount(ctx) + delta));
  ctx.Check([&] { return a.Goto(recno); });
  select::SetRetr(ctx, 2);
  return " ";
}

std::string MARKRECALL(Context& ctx) {
  ProcScope proc(ctx, "MARKRECALL", __LINE__);
  // The whole table by record number, whatever the counter says: a mark the
  // counter never saw (another program's, a run that ended on a signal) must
  // not outlive the run and be taken for a mark by Del or F4 later.
  std::optional<select::ScreenKeeper> keep;
  if (select::MarkCount(ctx) != 0) {
    keep.emplace(ctx);
    MSGWRITE(ctx, kRecalling);
  }
  WorkArea& a = ctx.areas().area(area::kAssets);
  if (a.used()) {
    const uint32_t recno = a.RecNo();
    const uint32_t count = a.RecCount();
    for (uint32_t r = 1; r <= count; ++r)
      if (a.Goto(r).ok() && a.Deleted()) ctx.Check([&] { return a.Recall(); });
    ctx.Check([&] { return a.Goto(recno); });
  }
  select::SetMarkCount(ctx, 0);
  return " ";
}

}  // namespace velt
