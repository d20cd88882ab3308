#include "cards/select_find.h"

#include "cards/select_support.h"
#include "core/memvars.h"
#include "runtime/console/key_codes.h"
#include "runtime/expr/operators.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "runtime/widgets/get_read.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {

constexpr std::string_view kTitle = "  И С К А Т Ь "_cp;
constexpr std::string_view kSearching = "Сейчас поищем..."_cp;
constexpr std::string_view kNotFound = "Поиск не удачен..."_cp;
constexpr std::string_view kNotOnMarks = "По полю метки поиск не осуществляется..."_cp;

// The last order whose key text is exactly `field`, 0 when none.
int OrderOfField(Context& ctx, const std::string& field) {
  const Value* size = ctx.vars().Find("SIZE_INDX");
  int n = size != nullptr && size->is_num() ? static_cast<int>(size->num()) : 0;
  int k = 0;
  for (int i = 1; i <= n; ++i)
    if (AllTrim(core::ArrayText(ctx, "INDEX_KEY", i)) == field) k = i;
  return k;
}

// Positions `a` on the first record whose field equals `value`; true when found.
// Without an order on the field the scan runs in record order, whatever
// order the journal is shown in.
bool Search(Context& ctx, WorkArea& a, int order, int field, const Value& value) {
  // Orders are open only when "index.vlt" has one to five of them.
  if (order != 0 && order <= a.IndexCount()) {
    ctx.Check([&] { return a.SetOrder(order); });
    ctx.Check([&] { return a.Seek(value); });
    return a.Found();
  }
  ctx.Check([&] { return a.SetOrder(0); });
  ctx.Check(
      [&] { return a.Locate([&] { return Compare(ctx, NodeKind::kEq, a.Get(field), value); }); });
  return a.Found();
}

}  // namespace

std::string FINDVELT(Context& ctx, int fld_ptr, double y1, double x1, double y2, double x2) {
  ProcScope proc(ctx, "FINDVELT", __LINE__);
  if (fld_ptr == 1) {
    WARNWRITE(ctx, kNotOnMarks);
    return " ";
  }
  select::ScreenKeeper keep(ctx);
  select::DrawDialog(ctx, y1, x1, y2, x2, kTitle);

  const std::string field = select::ColumnField(ctx, fld_ptr);
  const std::string heading = select::ColumnHeading(ctx, fld_ptr);
  Value value = NULVAR(select::AssetField(ctx, field));

  Console& con = ctx.console();
  const int row = dialog::Pos(y1) + 2, col = dialog::Pos(x1) + 2;
  con.Write(row, col, heading);
  con.SetCursor(1);
  int key = EditValue(ctx, row, col + static_cast<int>(heading.size()) + 2, value);
  con.SetCursor(0);
  if (key == key::kEsc) return " ";

  MSGWRITE(ctx, kSearching);
  WorkArea& a = ctx.areas().area(area::kAssets);
  const uint32_t recno = a.RecNo();
  const int old_order = a.Order();
  if (Search(ctx, a, OrderOfField(ctx, field), a.FieldIndex(field), value)) {
    select::SetRetr(ctx, 2);
  } else {
    con.Bell();
    WARNWRITE(ctx, kNotFound);
    ctx.Check([&] { return a.Goto(recno); });
  }
  ctx.Check([&] { return a.SetOrder(old_order); });
  return " ";
}

}  // namespace velt
