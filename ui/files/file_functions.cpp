// The file utilities as functions of stored expressions.
#include "ui/dialogs/dialog_support.h"
#include "ui/files/file_utils.h"

namespace velt {

using dialog::TextArg;

void RegisterFileFunctions(FunctionTable& table) {
  // Arguments go by position: pattern, source, destination. The empty Value stands for "no
  // result".
  table.Register("COPYS", [](Context& ctx, Args a) {
    COPYS(ctx, TextArg(a, 0, "COPYS"), TextArg(a, 1, "COPYS"), TextArg(a, 2, "COPYS"));
    return Value();
  });
  table.Register("DELES", [](Context& ctx, Args a) {
    DELES(ctx, TextArg(a, 0, "DELES"), TextArg(a, 1, "DELES"));
    return Value();
  });
  table.Register("DISKAB", [](Context& ctx, Args) { return Value::Char(DISKAB(ctx)); });
  // The logical is false only when the user pressed Esc; a refused lock also comes back as true.
  table.Register("INSERT", [](Context& ctx, Args) { return Value::Bool(INSERT(ctx)); });
  table.Register("DELGLOSS", [](Context& ctx, Args) {
    DELGLOSS(ctx);
    return Value();
  });
}

}  // namespace velt
