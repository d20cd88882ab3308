/*
 * Makes the glossary functions callable by name from stored expressions, converting the arguments
 * and wrapping each result in a Value.
 */
#include "dictionaries/glossary.h"
#include "ui/dialogs/dialog_support.h"

namespace velt {
namespace {

// The cast drops the fraction, so 7.9 becomes 7.
int IntArg(Args a, std::size_t i, std::string_view fn) {
  return static_cast<int>(dialog::NumArg(a, i, fn));
}

}  // namespace

void RegisterGlossaryFunctions(FunctionTable& t) {
  t.Register("MENUDICT", [](Context& ctx, Args a) {
    return Value::Char(MENUDICT(ctx, IntArg(a, 0, "MENUDICT"), IntArg(a, 1, "MENUDICT"),
                                IntArg(a, 2, "MENUDICT"), IntArg(a, 3, "MENUDICT")));
  });
  t.Register("MENUGLOSS", [](Context& ctx, Args) { return Value::Char(MENUGLOSS(ctx)); });
  t.Register("GLOSSFUNC", [](Context& ctx, Args a) {
    return Value::Int(GLOSSFUNC(ctx, IntArg(a, 0, "GLOSSFUNC"), IntArg(a, 1, "GLOSSFUNC")));
  });
  // Only the column number is cut to an integer; the corners stay fractional because FINDGLOSS
  // computes its centre from them before rounding to screen positions.
  t.Register("FINDGLOSS", [](Context& ctx, Args a) {
    return Value::Char(FINDGLOSS(ctx, IntArg(a, 0, "FINDGLOSS"), dialog::NumArg(a, 1, "FINDGLOSS"),
                                 dialog::NumArg(a, 2, "FINDGLOSS"),
                                 dialog::NumArg(a, 3, "FINDGLOSS"),
                                 dialog::NumArg(a, 4, "FINDGLOSS")));
  });
}

}  // namespace velt
