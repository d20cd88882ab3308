/*
 * Edits the formula table in a full-screen browse that hands its keys to a callback. COMETABLE
 * opens the table in the transient area, then draws the frame and runs the browse in a loop that
 * repeats only after a window resize. The browse calls back through a lambda, which deals with the
 * resize itself and passes the rest to TABLEFUNC. TABLEFUNC works on the currently selected area,
 * so that selection must hold for as long as the browse runs.
 */
#include "periods/come_table.h"

#include <string>
#include <vector>

#include "core/memvars.h"
#include "periods/period_support.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/get_read.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/screen_keys.h"
#include "ui/editor/ed.h"
#include "ui/files/file_utils.h"
#include "ui/format/value_format.h"
#include "ui/hooks/feature_hooks.h"

namespace velt {
namespace {

constexpr std::string_view kTitle = " Т А Б Л И Ц А  Р А С Ч Е Т О В "_cp;
constexpr std::string_view kNoPrint = "Печать таблицы не подключена"_cp;
constexpr std::string_view kTooLong = "Фоpмула длиннее поля: сохранено начало"_cp;

// The fourth entry is an expression for display, not a field name, so a cell cannot be stored
// through this list. kEditFields has the same order with the plain field SUMMA, and a browse
// column n is entry n - 1 in each list.
constexpr std::string_view kFields[] = {"NAME", "DEBET", "KREDIT", "translate(substr(SUMMA,1,50))"};
constexpr std::string_view kHeadings[] = {"Имя"_cp, "Дебет"_cp, "Кpедит"_cp, "Фоpмула pасчета"_cp};
constexpr std::string_view kEditFields[] = {"NAME", "DEBET", "KREDIT", "SUMMA"};
// The browse sizes a column by its value on the first record shown; the
// formula column is padded to its 50 characters so that a short first
// formula does not cut the longer ones below it.
constexpr std::string_view kFormulaShown = "padr(translate(substr(SUMMA,1,50)),50)";

void EditFormula(Context& ctx, WorkArea& t) {
  const int f = t.FieldIndex("SUMMA");
  if (f < 0) return;
  const int y = core::IntVar(ctx, "Y_SRM"), x = core::IntVar(ctx, "X_SRM");
  Value old = t.Get(f);
  // A character field comes padded to its width: the editor gets the formula
  // itself, so that the end of its line is the end of the formula.
  std::string text = old.is_char() ? old.str() : std::string();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // The window is placed around Y_SRM and X_SRM: with 12 and 40 its corners are 7,15 and 17,65.
  text = ED(ctx, y - 5, x - 25, y + 5, x + 25, text);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const FieldDesc& d = t.Field(f);
  // A memo field holds any length; a character field keeps what fits, and
  // the user is told rather than find the formula cut later.
  if (d.type == FieldType::kChar && static_cast<int>(text.size()) > d.width) {
    // With a width of 200, a text of 230 bytes keeps its first 200. The shortened text is still
    // stored below, after the warning.
    text.resize(static_cast<std::size_t>(d.width));
    WARNWRITE(ctx, kTooLong);
  }
  ctx.Check([&] { return t.Put(f, Value::Char(text, d.type == FieldType::kMemo)); });
}

void EditCell(Context& ctx, WorkArea& t, int column) {
  const int f = t.FieldIndex(kEditFields[column - 1]);
  if (f < 0) return;
  EditCellInPlace(ctx, area::kTransient, f);
}

}  // namespace

void MENUTABLE(Context& ctx) {
  Console& con = ctx.console();
  const std::string saved = con.SetColor(core::TextVar(ctx, "CL"));
  WriteScreenLegend(ctx, KeyScreen::kComeTable, core::IntVar(ctx, "Y_MAX"),
                    core::IntVar(ctx, "X_MIN") + 10, core::IntVar(ctx, "X_MAX") - 1);
  con.SetColor(saved);
}

void COMETABLE(Context& ctx) {
  ProcScope proc(ctx, "COMETABLE", __LINE__);
  KeyScreenScope keys(ctx, KeyScreen::kComeTable);
  Console& con = ctx.console();
  dialog::ColorScope color(con, core::TextVar(ctx, "C"));
  const std::string screen = SaveScreen(ctx);
  AreaGuard area(ctx);

  // The area is selected first because ctx.area() gives the current one, and TABLEFUNC later
  // fetches the table the same way.
  ctx.areas().Select(area::kTransient);
  WorkArea& t = ctx.area();
  // If the open fails, nothing has been drawn yet, and the scope objects above undo the rest on
  // return.
  if (!ctx.Check([&] { return t.Use("come.vlt"); })) {
    RestoreScreen(ctx, screen);
    return;
  }
  Value name_fld = Value::NewArray(4), name_var = Value::NewArray(4);
  for (int i = 0; i < 4; ++i) {
    name_fld.array()->items[i] = Value::Char(kFields[i]);
    name_var.array()->items[i] = Value::Char(kHeadings[i]);
  }
  proc.Private("NAME_FLD", name_fld);
  proc.Private("NAME_VAR", name_var);
  proc.Private("TITL", Value::Char(kTitle));

  // Drawn again to the window's new size whenever it changes.
  int row = 0;
  // Runs once, and again only when the callback has set `resized`. The coordinates are read anew
  // on each pass, while `row` lives outside the loop so that the browse can keep its place.
  for (bool resized = true; resized;) {
    resized = false;
    const int y_min = core::IntVar(ctx, "Y_MIN"), y_max = core::IntVar(ctx, "Y_MAX");
    const int x_min = core::IntVar(ctx, "X_MIN"), x_max = core::IntVar(ctx, "X_MAX");
    color.Set(core::TextVar(ctx, "C"));
    DRAWBOX(ctx, y_min, x_min, y_max, x_max, core::TextVar(ctx, "IBOX"));
    color.Set(core::TextVar(ctx, "CL"));
    // Written after the box, since it lies on the top border. CP866 has one byte per character, so
    // size() is the width on screen: 32 characters between columns 0 and 79 start at 39.5 - 16,
    // cut to 23.
    con.Write(y_min, static_cast<int>((x_min + x_max) / 2.0 - kTitle.size() / 2.0), kTitle);
    MENUTABLE(ctx);

    color.Set(core::TextVar(ctx, "C"));
    BrowseSetup setup;
    setup.top = y_min + 1;
    setup.left = x_min + 1;
    setup.bottom = y_max - 1;
    setup.right = x_max - 1;
    for (std::string_view f : kFields) setup.columns.emplace_back(f);
    // Only the browse gets the padded form; kFields keeps the unpadded one, which F5 passes on.
    setup.columns[3] = std::string(kFormulaShown);
    for (std::string_view h : kHeadings) setup.headings.emplace_back(h);
    setup.heading_sep = "\xC4\xC4\xC4";  // "───"
    setup.column_sep = "  ";
    setup.row_memory = &row;
    setup.resize_key = true;
    setup.user_fn = [&ctx, &resized](int mode, int column) {
      // Must come before TABLEFUNC, which would answer the resize key with a bell and leave the
      // old frame standing.
      if (mode == browse_mode::kException && ctx.console().LastKey() == key::kResized) {
        resized = true;
        return browse_ret::kAbort;
      }
      return TABLEFUNC(ctx, mode, column);
    };
    proc.set_line(__LINE__);
    Browse(ctx, setup);
  }

  t.Close();
  RestoreScreen(ctx, screen);
}

int TABLEFUNC(Context& ctx, int mode, int ptr) {
  if (mode != browse_mode::kException) return browse_ret::kContinue;
  Console& con = ctx.console();
  const int k = con.LastKey();
  WorkArea& t = ctx.area();
  if (k == key::kEsc) return browse_ret::kAbort;
  if (k == key::kEnter || ISDATA(k)) {
    // An empty table has no record to edit; Ins below has no such test, so a first row can still
    // be added.
    if (t.Eof() || ptr < 1 || ptr > 4) return browse_ret::kContinue;
    if (ptr == 4) {
      EditFormula(ctx, t);
    } else {
      // The typed character goes back to the keyboard so that the cell editor reads it as its
      // first input: typing 5 on DEBET starts the edit with that 5. Enter only opens the cell.
      if (k != key::kEnter) con.PutBack(k);
      EditCell(ctx, t, ptr);
    }
    return browse_ret::kContinue;
  }
  if (k == key::kIns) {
    INSERT(ctx);
    return browse_ret::kRefresh;
  }
  if (k == key::kDel) {
    if (!t.Eof()) DELGLOSS(ctx);
    return browse_ret::kRefresh;
  }
  if (k == key::kF5) {
    FeatureHooks& h = Hooks(ctx);
    // The print hook is optional and has to be tested before the call.
    if (!h.dblpt1) {
      WARNWRITE(ctx, kNoPrint);
      return browse_ret::kContinue;
    }
    std::vector<std::string> fields(std::begin(kFields), std::end(kFields));
    std::vector<std::string> titles(std::begin(kHeadings), std::end(kHeadings));
    h.dblpt1(ctx, fields, titles, kTitle);
    return browse_ret::kContinue;
  }
  con.Bell();  // no such key in the table
  return browse_ret::kContinue;
}

}  // namespace velt
