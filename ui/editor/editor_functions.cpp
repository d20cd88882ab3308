// The editor's functions in the function table, for stored expressions.
#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/editor/ed.h"
#include "ui/editor/ed_session.h"
#include "ui/editor/findfile.h"

namespace velt {

using dialog::NumArg;
using dialog::Pos;
using dialog::TextArg;

void RegisterEditorFunctions(FunctionTable& table) {
  // The arguments are y1, x1, y2, x2 and the text; a computed corner may carry a fraction, which
  // Pos cuts off.
  table.Register("ED", [](Context& ctx, Args a) {
    return Value::Char(ED(ctx, Pos(NumArg(a, 0, "ED")), Pos(NumArg(a, 1, "ED")),
                          Pos(NumArg(a, 2, "ED")), Pos(NumArg(a, 3, "ED")), TextArg(a, 4, "ED")));
  });
  table.Register("MFUNC", [](Context& ctx, Args a) {
    // A stored expression passes just mode, line and column; the session comes from the stack ED
    // keeps, so the call changes the live editor's state. The empty test must come first, since
    // back() needs an element.
    std::vector<EdSession*>& running = ctx.State<EdSessions>().running;
    if (running.empty()) return Value::Int(0);
    return Value::Int(MFUNC(ctx, *running.back(), Pos(NumArg(a, 0, "MFUNC")),
                            Pos(NumArg(a, 1, "MFUNC")), Pos(NumArg(a, 2, "MFUNC"))));
  });
  table.Register("FINDFILE", [](Context& ctx, Args a) {
    return Value::Char(FINDFILE(ctx, TextArg(a, 0, "FINDFILE")));
  });
}

}  // namespace velt
