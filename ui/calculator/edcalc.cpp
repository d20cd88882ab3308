// The calculator's window and its editing loop.
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "runtime/widgets/memo_edit.h"
#include "ui/calculator/calc_session.h"
#include "ui/calculator/calculator.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/screen_keys.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {

// Runs the calculator window as two nested loops around the memo editor. Each MemoEdit call
// returns the edited text, which goes into STR_CALC, and the session flags then decide the next
// step: show a value, clear, redraw elsewhere or close. The inner loop reopens the editor in the
// window already drawn; the outer one draws it again after a move. The session carries the editing
// position from one editor call to the next.
constexpr std::string_view kTitle = " К А Л Ь К У Л Я Т О Р "_cp;
constexpr std::string_view kResultTitle = " Р Е З У Л Ь Т А Т "_cp;
constexpr int kLineLength = 41;  // the editing area's width

// Treats the list as a stack, so that CALCFUNC called by name finds the innermost session at its
// back. The destructor pops whatever is last, so these objects must end in the reverse order of
// their creation.
class Running {
 public:
  Running(Context& ctx, CalcSession* s) : list_(ctx.State<CalcSessions>().running) {
    list_.push_back(s);
  }
  ~Running() { list_.pop_back(); }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  std::vector<CalcSession*>& list_;
};

void DrawCalcWindow(Context& ctx) {
  Console& con = ctx.console();
  const int y = calc::YCalc(ctx), x = calc::XCalc(ctx);
  const std::string ibox = dialog::TextVar(ctx, "IBOX");
  const std::string cfr = dialog::TextVar(ctx, "CFR");
  dialog::ColorScope color(con, cfr);
  BOXTENJ(ctx, y - 1, x - 1, y + 6, x + 41, ibox);
  // Drawn over the outer box, it closes off the editing area and leaves one row for the result:
  // with y = 10 the outer box takes rows 9 to 16, this frame 9 to 14, and the result goes on row
  // 15.
  con.DrawBox(y - 1, x - 1, y + 4, x + 41, ibox);
  color.Set(dialog::TextVar(ctx, "CL"));
  con.Write(y - 1, x + 10, kTitle);
  con.Write(y + 4, x + 12, kResultTitle);
  WriteScreenLegend(ctx, KeyScreen::kCalculator, y + 6, x, x + 41);
}

}  // namespace

std::string EditCalc(Context& ctx, CalcSession& s) {
  Console& con = ctx.console();
  s = CalcSession();  // every flag cleared, IS_RET set
  // Must follow the reset, which would empty it, and precede the first drawing, so that restoring
  // it removes the window wherever it stands.
  s.calcpage = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
  Running running(ctx, &s);
  dialog::ColorScope color(con, dialog::TextVar(ctx, "CFR"));
  std::optional<Value> shown;  // the result line, redrawn after a move

  // Reads STR_CALC, so the edited text must be stored first. No value comes back only with
  // `*failed` false; a wrong expression gives a value and sets `*failed`.
  auto compute = [&](bool* failed) -> std::optional<Value> {
    *failed = false;
    std::optional<std::string> e = calc::Expression(calc::StrCalc(ctx));
    if (!e) return std::nullopt;  // only blanks and line breaks: nothing to evaluate
    return calc::Evaluate(ctx, *e, failed);
  };

  while (s.done_calc) {
    DrawCalcWindow(ctx);
    calc::ShowResult(ctx, shown ? &*shown : nullptr);
    bool redraw = false;
    while (!redraw) {
      if (!s.eresume) {
        s.line_num = 1, s.col_num = 0, s.rel_row = 0, s.rel_col = 0;
        s.eresume = true;
      }
      const int y = calc::YCalc(ctx), x = calc::XCalc(ctx);
      MemoEditSetup setup;
      setup.text = calc::StrCalc(ctx);
      // Both edges count: x to x + 40 is 41 columns, the same as kLineLength.
      setup.top = y, setup.left = x, setup.bottom = y + 3, setup.right = x + 40;
      setup.user_fn = [&ctx, &s](int mode, int line, int col) {
        return CALCFUNC(ctx, s, mode, line, col);
      };
      setup.line_length = kLineLength;
      setup.tab_size = 0;
      setup.start_line = s.line_num, setup.start_col = s.col_num;
      setup.window_row = s.rel_row, setup.window_col = s.rel_col;
      calc::SetStrCalc(ctx, MemoEdit(ctx, setup));

      if (s.is_f10) {
        s.is_f10 = false;
        bool failed = false;
        shown = compute(&failed);
        calc::ShowResult(ctx, shown ? &*shown : nullptr);
      } else if (s.is_f4) {
        s.is_f4 = false;
        // Forgotten as well as blanked, or the next move would draw the old value again.
        shown.reset();
        calc::ShowResult(ctx, nullptr);
        calc::SetStrCalc(ctx, "");
        s.eresume = false;
      } else if (s.is_loc) {
        s.is_loc = false;
        // Takes the window off its old place; the next outer pass reads Y_CALC and X_CALC anew and
        // draws it there, with the value in `shown`.
        con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), s.calcpage);
        redraw = true;
      } else if (s.is_f8) {
        // Computed before closing, so that a wrong expression keeps the
        // calculator open (with the error box shown) instead of typing 0.
        bool failed = false;
        std::optional<Value> v = compute(&failed);
        if (failed) {
          s.is_f8 = false;
          s.done_calc = true;
          shown = v;
          calc::ShowResult(ctx, &*shown);
          continue;
        }
        // Blank text leaves the result empty, and CALCULATOR then types nothing.
        if (v) s.result = LTrim(VARSTR(*v, ctx.settings().dates).str());
        // This branch leaves done_calc alone: the outer loop ends only if it was cleared together
        // with is_f8.
        con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), s.calcpage);
        redraw = true;
      } else if (!s.done_calc) {
        con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), s.calcpage);
        redraw = true;
      }
    }
  }
  return calc::StrCalc(ctx);
}

std::string EDCALC(Context& ctx) {
  CalcSession s;
  return EditCalc(ctx, s);
}

}  // namespace velt
