// FINDGLOSS: the search of the glossary screen by the value of a column.
#include "core/memvars.h"
#include "dictionaries/gloss_table.h"
#include "dictionaries/glossary.h"
#include "runtime/console/key_codes.h"
#include "runtime/expr/ast.h"
#include "runtime/expr/operators.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "runtime/widgets/get_read.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {

constexpr std::string_view kSearchTitle = " И С К А Т Ь "_cp;
constexpr std::string_view kSearching = "Сейчас поищем..."_cp;
constexpr std::string_view kNotFound = "Поиск не удачен..."_cp;

// The first record from the top, in the current order, whose field equals
// `value`; false (pointer anywhere) when there is none. When the order's key
// is the field itself, the seek finds the same record as the scan would.
bool FindFromTop(Context& ctx, int field, const Value& value) {
  WorkArea& a = ctx.area();
  const std::string key = core::Upper(AllTrim(a.IndexKey(a.Order())));
  if (a.Order() > 0 && !a.HasFilter() && key == core::Upper(a.Field(field).name) &&
      (value.is_char() || value.is_num() || value.is_date())) {
    return ctx.Check([&] { return a.Seek(value); }) && a.Found();
  }
  // The table keeps the condition for a later Continue: it holds its own copy.
  CondFn equal = [&ctx, &a, field, value] {
    return Compare(ctx, NodeKind::kEq, a.Get(field), value);
  };
  return ctx.Check([&] { return a.Locate(equal); }) && a.Found() && !a.Eof();
}

}  // namespace

std::string FINDGLOSS(Context& ctx, int fld_ptr, double y1, double x1, double y2, double x2) {
  Console& con = ctx.console();
  dialog::ColorScope color(con, core::TextVar(ctx, "CFR"));
  const std::string screen = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
  BOXTENJ(ctx, y1, x1, y2, x2, core::TextVar(ctx, "IBOX"));
  color.Set(core::TextVar(ctx, "CL"));
  con.Write(dialog::Pos(y1), dialog::Pos((x1 + x2) / 2 - kSearchTitle.size() / 2.0), kSearchTitle);
  color.Set(core::TextVar(ctx, "CFR"));

  WorkArea& a = ctx.area();
  const int field = GlossaryField(ctx, fld_ptr);
  if (field >= 0) {
    Value value = NULVAR(a.Get(field));
    const std::string heading = core::ArrayText(ctx, "DICT_NAM", fld_ptr);
    const int row = dialog::Pos(y1 + 2), col = dialog::Pos(x1 + 2);
    con.Write(row, col, heading);
    con.SetCursor(1);
    const int end_key = EditValue(ctx, row, col + static_cast<int>(heading.size()) + 2, value);
    con.SetCursor(0);
    if (end_key != key::kEsc) {
      MSGWRITE(ctx, kSearching);
      const uint32_t noted = a.RecNo();
      if (!FindFromTop(ctx, field, value)) {
        con.Bell();
        WARNWRITE(ctx, kNotFound);
        ctx.Check([&] { return a.Goto(noted); });
      }
    }
  }
  con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), screen);
  return " ";
}

}  // namespace velt
