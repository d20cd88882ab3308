/*
 * Finds one record of a dictionary by its code and returns the value of an expression. The
 * dictionary is opened first, then positioned by a seek or a scan, and the expression is evaluated
 * last, whether or not a record matched.
 */
#include "dictionaries/dict_lookup.h"
#include "dictionaries/dict_source.h"
#include "runtime/expr/ast.h"
#include "runtime/expr/operators.h"

namespace velt {
namespace {

// The first record from the top whose code expression the code equals.
void LocateCode(Context& ctx, WorkArea& a, const Value& code_key, const std::string& dict_key) {
  ctx.Protect([&] {
    auto code = ctx.eval().Compile(dict_key);
    for (a.GoTop(); !a.Eof(); a.Skip(1))
      if (Compare(ctx, NodeKind::kEq, code_key, ctx.eval().Run(*code))) break;
    return Value();
  });
}

}  // namespace

Value MDICT(Context& ctx, std::string_view retr_fld, const Value& code_key,
            std::string_view dict_key, std::string_view namedict, std::string_view nameindx) {
  ProcScope proc(ctx, "MDICT", __LINE__);
  DictionaryScope dict(ctx, namedict, nameindx);
  if (!dict.ok()) return Value();
  WorkArea& a = dict.area();
  // The seek is used only with an index this call opened itself; a dictionary that was already
  // open is scanned from the top.
  if (dict.opened_here() && dict.indexed()) {
    ctx.Check([&] { return a.Seek(code_key); });
  } else {
    LocateCode(ctx, a, code_key, std::string(dict_key));
  }
  const std::string expr(retr_fld);
  return ctx.Protect([&] { return ctx.eval().Eval(expr); });
}

}  // namespace velt
