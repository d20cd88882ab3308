#include "ui/calculator/calculator.h"

#include "runtime/console/key_codes.h"
#include "runtime/expr/context.h"
#include "ui/calculator/calc_session.h"
#include "ui/dialogs/screen_keys.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {

// CALLCALC is true while a calculator is open, on every way out too.
class OpenFlag {
 public:
  explicit OpenFlag(Context& ctx) : ctx_(ctx) { calc::SetCallCalc(ctx_, true); }
  ~OpenFlag() { calc::SetCallCalc(ctx_, false); }
  OpenFlag(const OpenFlag&) = delete;
  OpenFlag& operator=(const OpenFlag&) = delete;

 private:
  Context& ctx_;
};

// The colour, the cursor position and shape of the screen underneath.
class CursorAndColor {
 public:
  explicit CursorAndColor(Console& con)
      : con_(con),
        shape_(con.cursor()),
        row_(con.Row()),
        col_(con.Col()),
        color_(con.color().text) {}
  ~CursorAndColor() {
    con_.SetColor(color_);
    con_.SetPos(row_, col_);
    con_.SetCursor(shape_);
  }
  CursorAndColor(const CursorAndColor&) = delete;
  CursorAndColor& operator=(const CursorAndColor&) = delete;

 private:
  Console& con_;
  int shape_, row_, col_;
  std::string color_;
};

}  // namespace

void INITCALC(Context& ctx) {
  calc::SetCallCalc(ctx, false);
  calc::SetYCalc(ctx, 10);
  calc::SetXCalc(ctx, 20);
  calc::SetStrCalc(ctx, "");
  // The binding passes the key; the procedure's name, line and variable that
  // a binding may also pass are not needed here.
  ctx.console().SetKey(key::kTab, [&ctx](int) { CALCULATOR(ctx); });
}

void CALCULATOR(Context& ctx) {
  if (calc::CallCalc(ctx)) return;  // Tab inside the calculator
  ProcScope proc(ctx, "CALCULATOR", __LINE__);
  OpenFlag open(ctx);
  KeyScreenScope keys(ctx, KeyScreen::kCalculator);
  Console& con = ctx.console();
  CalcSession s;
  {
    CursorAndColor keep(con);
    con.SetCursor(1);
    proc.set_line(__LINE__);
    EditCalc(ctx, s);
  }
  if (s.is_f8 && !s.result.empty()) {
    // Typed into the input that was active underneath, as if by the user.
    con.ClearTypeAhead();
    con.StuffText(s.result);
  }
}

}  // namespace velt
