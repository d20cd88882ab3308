/*
 * Gives the dialogs checked access to public memvars and to the arguments of stored expressions.
 * Both lookups take the wanted type as a Value predicate and raise an evaluation error instead of
 * returning a default.
 */
#include "ui/dialogs/dialog_support.h"

#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"

namespace velt::dialog {

namespace {

// The null test comes first, so the predicate is called only on a variable that exists.
const Value& Var(Context& ctx, std::string_view name, bool (Value::*is)() const) {
  const Value* v = ctx.vars().Find(name);
  if (v == nullptr || !(v->*is)())
    ThrowEval(gen::kNoVar, std::string(msg::kNoVar), std::string(name));
  return *v;
}

}  // namespace

double NumberVar(Context& ctx, std::string_view name) {
  return Var(ctx, name, &Value::is_num).num();
}

std::string TextVar(Context& ctx, std::string_view name) {
  return Var(ctx, name, &Value::is_char).str();
}

namespace {

// The index is checked before the element is touched, so a short argument list raises the same
// error as a wrong type.
const Value& Arg(Args args, std::size_t i, std::string_view fn, bool (Value::*is)() const) {
  if (i >= args.size() || !(args[i].*is)())
    ThrowEval(gen::kArg, std::string(msg::kArg), std::string(fn));
  return args[i];
}

}  // namespace

double NumArg(Args args, std::size_t i, std::string_view fn) {
  return Arg(args, i, fn, &Value::is_num).num();
}

const std::string& TextArg(Args args, std::size_t i, std::string_view fn) {
  return Arg(args, i, fn, &Value::is_char).str();
}

// Any of the three memvars missing raises an error; the defaults in Layout do not stand in for
// them.
Layout Layout::Read(Context& ctx) {
  Layout l;
  l.y_srm = NumberVar(ctx, "Y_SRM");
  l.x_srm = NumberVar(ctx, "X_SRM");
  l.ibox = TextVar(ctx, "IBOX");
  return l;
}

}  // namespace velt::dialog
