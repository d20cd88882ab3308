// The calculator's memo-edit user function.
#include "runtime/console/key_codes.h"
#include "runtime/expr/context.h"
#include "runtime/widgets/memo_edit.h"
#include "ui/calculator/calc_session.h"
#include "ui/dialogs/dialog_support.h"

namespace velt {
namespace {

// The window may touch Y_MIN and X_MIN with its frame, Y_MAX and X_MAX with
// its shadow (one row below, two columns right of the frame).
int Move(Context& ctx, CalcSession& s, int dy, int dx) {
  // The position is the first character of the editing area, so the limits below add the frame and
  // shadow around it.
  const int y = calc::YCalc(ctx), x = calc::XCalc(ctx);
  const int y_min = static_cast<int>(dialog::NumberVar(ctx, "Y_MIN"));
  const int x_min = static_cast<int>(dialog::NumberVar(ctx, "X_MIN"));
  const int y_max = static_cast<int>(dialog::NumberVar(ctx, "Y_MAX"));
  const int x_max = static_cast<int>(dialog::NumberVar(ctx, "X_MAX"));
  // Only the term for the direction asked can hold. With X_MAX 79 a step right is allowed up to
  // X_CALC 35; at 36 the shadow already reaches column 36 + 43 = 79 and the window stays.
  const bool fits = (dy < 0 && y - 1 > y_min) || (dy > 0 && y + 7 < y_max) ||
                    (dx < 0 && x - 1 > x_min) || (dx > 0 && x + 43 < x_max);
  if (!fits) return memo_ret::kDefault;
  calc::SetYCalc(ctx, y + dy);
  calc::SetXCalc(ctx, x + dx);
  // Nothing is drawn here: the flag makes EditCalc restore the screen underneath and draw the
  // window at its new place.
  s.is_loc = true;
  return memo_ret::kSave;
}

// Keys only set flags and choose the action code; EditCalc acts on the flags once MemoEdit has
// returned.
int OnKey(Context& ctx, CalcSession& s, int line, int col) {
  Console& con = ctx.console();
  s.line_num = line;
  s.col_num = col;
  // Kept relative to the window and taken before Move changes its position. A cursor on row 12
  // with Y_CALC 10 gives 2, so after a step up to 9 editing resumes on row 11.
  s.rel_row = con.Row() - calc::YCalc(ctx);
  s.rel_col = con.Col() - calc::XCalc(ctx);
  switch (con.LastKey()) {
    case key::kEsc:
    case key::kCtrlW:
      s.done_calc = false;
      return memo_ret::kSave;  // the text is kept
    case key::kF10:
      s.is_f10 = true;
      return memo_ret::kSave;
    case key::kF8:
      s.is_f8 = true;
      // EditCalc sets this back to true when the expression turns out wrong.
      s.done_calc = false;
      return memo_ret::kSave;
    case key::kF4:
      s.is_f4 = true;
      return memo_ret::kSave;
    case key::kAltI:
    case key::kIns:
      return memo_ret::kInsert;
    case key::kAltUp:
      return Move(ctx, s, -1, 0);
    case key::kAltDown:
      return Move(ctx, s, 1, 0);
    case key::kAltLeft:
      return Move(ctx, s, 0, -1);
    case key::kAltRight:
      return Move(ctx, s, 0, 1);
    default:
      return memo_ret::kDefault;
  }
}

}  // namespace

int CALCFUNC(Context& ctx, CalcSession& s, int calc_mode, int calc_line, int calc_col) {
  int ret = memo_ret::kDefault;
  if (calc_mode == memo_mode::kIdle) {
    // EditCalc sets the flag once per use, so later idle moments leave the result line alone.
    if (s.is_ret) {
      // Reopened: the kept expression with its value.
      s.is_ret = false;
      if (std::optional<std::string> e = calc::Expression(calc::StrCalc(ctx))) {
        bool failed = false;
        const Value v = calc::Evaluate(ctx, *e, &failed);
        calc::ShowResult(ctx, &v);
      }
    }
  } else if (calc_mode == memo_mode::kUnkey || calc_mode == memo_mode::kUnkeyChanged) {
    ret = OnKey(ctx, s, calc_line, calc_col);
  }
  s.ret_calc = ret;
  return ret;
}

}  // namespace velt
