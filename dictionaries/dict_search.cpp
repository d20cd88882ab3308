/*
 * Asks for a text in a box over the pick window and scans the current work area forward for a list
 * line containing it. The text lives in VAR_FIND between calls, and the record pointer is the
 * result: it stays on a hit and returns to its old place on a miss.
 */
#include "dictionaries/dict_search.h"

#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "runtime/widgets/get_read.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {

constexpr std::string_view kSearchTitle = " И С К А Т Ь "_cp;

// A blank text cut to nothing would be found at position 0 of every line, so the next record would
// always match; the blanks are kept instead.
std::string Trimmed(const std::string& s) {
  std::string t = AllTrim(s);
  return t.empty() ? s : t;  // all blanks: looked for untrimmed
}

std::string LineText(Context& ctx, const Value& v) {
  if (v.is_char()) return v.str();
  Value s = VARSTR(v, ctx.settings().dates);
  return s.is_char() ? s.str() : std::string();
}

}  // namespace

bool FindForward(Context& ctx, const std::string& list_expr, const std::string& text) {
  WorkArea& a = ctx.area();
  const uint32_t noted = a.RecNo();
  const bool noted_eof = a.Eof();
  bool found = false;
  // An error in compiling or evaluating the list expression ends the scan with found still false,
  // so it is handled as a miss.
  ctx.Protect([&] {
    auto code = ctx.eval().Compile(list_expr);
    for (a.Skip(1); !a.Eof(); a.Skip(1)) {
      if (LineText(ctx, ctx.eval().Run(*code)).find(text) != std::string::npos) {
        found = true;
        break;
      }
    }
    return Value();
  });
  // Past the end there is no record to return to, so the pointer goes one beyond the last: with 10
  // records, to 11.
  if (!found) a.Goto(noted_eof ? a.RecCount() + 1 : noted);
  return found;
}

bool SearchDictionary(Context& ctx, const std::string& list_expr) {
  Console& con = ctx.console();
  const double y_srm = dialog::NumberVar(ctx, "Y_SRM");
  const double x_srm = dialog::NumberVar(ctx, "X_SRM");
  const std::string old_color = con.SetColor(dialog::TextVar(ctx, "CFR"));
  con.SaveScreen();
  BOXTENJ(ctx, y_srm - 1, x_srm - 26, y_srm + 1, x_srm + 26, dialog::TextVar(ctx, "IBOX"));
  con.SetColor(dialog::TextVar(ctx, "CL"));
  con.Write(dialog::Pos(y_srm - 1), dialog::Pos(x_srm - kSearchTitle.size() / 2.0), kSearchTitle);
  con.SetColor(dialog::TextVar(ctx, "CFR"));

  Value var_find = ctx.vars().Find("VAR_FIND") ? *ctx.vars().Find("VAR_FIND") : Value();
  if (!var_find.is_char()) var_find = Value::Char(std::string(50, ' '));
  con.SetCursor(1);
  int end_key = EditValue(ctx, dialog::Pos(y_srm), dialog::Pos(x_srm - 25), var_find);
  con.SetCursor(0);
  // Stored before the Esc test, so whatever the edit left is offered at the next search.
  ctx.vars().Assign("VAR_FIND", var_find);
  if (end_key == key::kEsc) {
    con.RestoreScreen();
    con.SetColor(old_color);
    return false;
  }

  MSGWRITE(ctx, dialog::TextVar(ctx, "PMSGFIND1"));
  bool found = FindForward(ctx, list_expr, Trimmed(var_find.str()));
  // The search box goes away first, so the warning appears over the pick window.
  con.RestoreScreen();
  if (!found) {
    con.Bell();
    WARNWRITE(ctx, dialog::TextVar(ctx, "PMSGFIND2"));
  }
  con.SetColor(old_color);
  return found;
}

}  // namespace velt
