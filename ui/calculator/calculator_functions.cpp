// The calculator's functions in the function table, for stored expressions
// and the menu texts.
#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"
#include "ui/calculator/calc_session.h"
#include "ui/calculator/calculator.h"
#include "ui/dialogs/dialog_support.h"

namespace velt {

void RegisterCalculatorFunctions(FunctionTable& table) {
  table.Register("INITCALC", [](Context& ctx, Args) {
    INITCALC(ctx);
    return Value();
  });
  // A key binding passes the calling procedure's name, line and variable:
  // accepted and not needed.
  table.Register("CALCULATOR", [](Context& ctx, Args) {
    CALCULATOR(ctx);
    return Value();
  });
  table.Register("EDCALC", [](Context& ctx, Args) { return Value::Char(EDCALC(ctx)); });
  table.Register("CALCFUNC", [](Context& ctx, Args a) {
    std::vector<CalcSession*>& running = ctx.State<CalcSessions>().running;
    if (running.empty()) return Value::Int(0);
    using dialog::NumArg;
    using dialog::Pos;
    return Value::Int(CALCFUNC(ctx, *running.back(), Pos(NumArg(a, 0, "CALCFUNC")),
                               Pos(NumArg(a, 1, "CALCFUNC")), Pos(NumArg(a, 2, "CALCFUNC"))));
  });
}

}  // namespace velt
