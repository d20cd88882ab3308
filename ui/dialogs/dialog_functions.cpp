// The dialog primitives as functions of stored expressions.
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/screen_keys.h"

namespace velt {

using dialog::NumArg;
using dialog::TextArg;

// Puts the dialog primitives into the function table under their own names, each through a small
// adapter that checks and converts the arguments by position, calls the C++ function and wraps its
// answer. Those without an answer return an empty Value. The key help function is added at the end
// by its own registration.
void RegisterDialogFunctions(FunctionTable& table) {
  // DRAWBOX and BOXTENJ share their argument list: four corners and a frame.
  using BoxFn = void (*)(Context&, double, double, double, double, std::string_view);
  auto box = [](const char* name, BoxFn fn) {
    // Keeps the pointer `name`, not a copy of the text, so it must be given a string literal or
    // something that lives as long as the table.
    return [name, fn](Context& ctx, Args a) {
      fn(ctx, NumArg(a, 0, name), NumArg(a, 1, name), NumArg(a, 2, name), NumArg(a, 3, name),
         TextArg(a, 4, name));
      return Value();
    };
  };
  table.Register("DRAWBOX", box("DRAWBOX", &DRAWBOX));
  table.Register("BOXTENJ", box("BOXTENJ", &BOXTENJ));
  table.Register("TENJ", [](Context& ctx, Args a) {
    // TENJ takes whole cells, so fractions are cut here; the box functions above receive them
    // uncut.
    TENJ(ctx, dialog::Pos(NumArg(a, 0, "TENJ")), dialog::Pos(NumArg(a, 1, "TENJ")),
         dialog::Pos(NumArg(a, 2, "TENJ")), dialog::Pos(NumArg(a, 3, "TENJ")));
    return Value();
  });
  table.Register("YES_OR_NO", [](Context& ctx, Args a) {
    return Value::Bool(YES_OR_NO(ctx, TextArg(a, 0, "YES_OR_NO"), TextArg(a, 1, "YES_OR_NO"),
                                 dialog::Pos(NumArg(a, 2, "YES_OR_NO"))));
  });
  table.Register("FRAGEN", [](Context& ctx, Args a) {
    return Value::Bool(FRAGEN(ctx, TextArg(a, 0, "FRAGEN"), TextArg(a, 1, "FRAGEN")));
  });
  table.Register("MSGWRITE", [](Context& ctx, Args a) {
    MSGWRITE(ctx, TextArg(a, 0, "MSGWRITE"));
    return Value();
  });
  table.Register("WARNWRITE", [](Context& ctx, Args a) {
    WARNWRITE(ctx, TextArg(a, 0, "WARNWRITE"));
    return Value();
  });
  table.Register("ZENTSTR", [](Context&, Args a) {
    return Value::Char(ZENTSTR(NumArg(a, 0, "ZENTSTR"), TextArg(a, 1, "ZENTSTR")));
  });
  RegisterKeyHelpFunctions(table);
}

}  // namespace velt
