/*
 * Looks up fields and variables by name, turning a missing name or a variable of the wrong type
 * into an evaluation error, and saves and restores the whole screen.
 */
#include "periods/period_support.h"

#include "runtime/expr/eval_error.h"
#include "runtime/value/number_rules.h"

namespace velt {

int FieldOrThrow(WorkArea& area, std::string_view name) {
  int i = area.FieldIndex(name);
  // Only a negative index means absent; 0 is a valid field.
  if (i < 0) ThrowEval(gen::kNoVar, "Variable does not exist", std::string(name));
  return i;
}

const Value& VarOrThrow(Context& ctx, std::string_view name) {
  const Value* v = ctx.vars().Find(name);
  if (!v) ThrowEval(gen::kNoVar, "Variable does not exist", std::string(name));
  return *v;
}

std::string VarText(Context& ctx, std::string_view name) {
  const Value& v = VarOrThrow(ctx, name);
  if (!v.is_char()) ThrowEval(gen::kArg, "Argument error", std::string(name));
  return v.str();
}

double VarNumber(Context& ctx, std::string_view name) {
  const Value& v = VarOrThrow(ctx, name);
  if (!v.is_num()) ThrowEval(gen::kArg, "Argument error", std::string(name));
  return v.num();
}

std::string StrOfField(double x, const FieldDesc& field) {
  return FormatNumber(x, field.width, field.decimals);
}

std::string SaveScreen(Context& ctx) {
  Console& con = ctx.console();
  return con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
}

// The rectangle is measured again here, so the image fits only while the screen keeps the size it
// had in SaveScreen.
void RestoreScreen(Context& ctx, const std::string& image) {
  Console& con = ctx.console();
  con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), image);
}

}  // namespace velt
