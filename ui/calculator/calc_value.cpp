// The calculator's memvars, the value of its expression and the result line.
#include "formula/formula_engine.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "ui/calculator/calc_session.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/value_format.h"

namespace velt::calc {
namespace {

constexpr int kStartY = 10, kStartX = 20;
constexpr std::string_view kNoFormula = "Вычисление формул не подключено"_cp;

// A missing or non-numeric memvar gives the fallback, so the window can be placed even if INITCALC
// has not run. A fraction is dropped: 12.7 gives 12.
int IntOr(Context& ctx, std::string_view name, int fallback) {
  const Value* v = ctx.vars().Find(name);
  return v != nullptr && v->is_num() ? static_cast<int>(v->num()) : fallback;
}

}  // namespace

int YCalc(Context& ctx) { return IntOr(ctx, "Y_CALC", kStartY); }
int XCalc(Context& ctx) { return IntOr(ctx, "X_CALC", kStartX); }
void SetYCalc(Context& ctx, int y) { ctx.vars().SetPublic("Y_CALC", Value::Int(y)); }
void SetXCalc(Context& ctx, int x) { ctx.vars().SetPublic("X_CALC", Value::Int(x)); }

// A missing variable or one of another type reads as empty text, which Expression then treats as
// nothing to evaluate.
std::string StrCalc(Context& ctx) {
  const Value* v = ctx.vars().Find("STR_CALC");
  return v != nullptr && v->is_char() ? v->str() : std::string();
}
void SetStrCalc(Context& ctx, const std::string& text) {
  ctx.vars().SetPublic("STR_CALC", Value::Char(text));
}

bool CallCalc(Context& ctx) {
  const Value* v = ctx.vars().Find("CALLCALC");
  return v != nullptr && v->is_bool() && v->log();
}
void SetCallCalc(Context& ctx, bool open) { ctx.vars().SetPublic("CALLCALC", Value::Bool(open)); }

std::optional<std::string> Expression(const std::string& text) {
  std::string e = TRANSLATE(text);
  if (e.empty()) return std::nullopt;
  return e;
}

// Without a formula engine the user gets a warning and the call counts as failed, so F8 keeps the
// calculator open instead of typing the 0.
Value Evaluate(Context& ctx, const std::string& expression, bool* failed) {
  FormulaEngine* engine = FindFormulaEngine(ctx);
  if (engine == nullptr) {
    WARNWRITE(ctx, kNoFormula);
    *failed = true;
    return Value::Int(0);
  }
  // TOKENERROR is read after FORMULA because it reports on that evaluation.
  Value v = engine->FORMULA(expression);
  *failed = engine->TOKENERROR();
  return v;
}

// CALCFUNC calls this in the middle of an edit, so the cursor goes back to where the editor had
// it.
void ShowResult(Context& ctx, const Value* value) {
  Console& con = ctx.console();
  const int row = con.Row(), col = con.Col();
  // With Y_CALC 10 and X_CALC 20 the line is row 15, columns 21 to 60.
  const int y = YCalc(ctx) + 5, x = XCalc(ctx) + 1;
  dialog::ColorScope color(con, dialog::TextVar(ctx, "CFR"));
  con.Write(y, x, std::string(40, ' '));
  if (value != nullptr) con.Say(y, x, *value);
  con.SetPos(row, col);
}

}  // namespace velt::calc
