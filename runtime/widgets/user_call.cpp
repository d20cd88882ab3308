/*
 * Checks the function name once at construction and raises an error if it is unknown, then
 * resolves it afresh for each call, passes the integers as values and turns the answer back into
 * an integer. The context is held by reference and must outlive the object.
 */
#include "runtime/widgets/user_call.h"

#include <vector>

#include "runtime/expr/context.h"

namespace velt {

UserFunction::UserFunction(Context& ctx, const std::string& name) : ctx_(ctx), name_(name) {
  if (name.empty()) return;
  valid_ = ctx.functions().Contains(name);
  if (!valid_) {
    ErrorInfo e;
    e.gen_code = gen::kNoFunc;
    e.subsystem = "BASE";
    e.description = "Undefined function";
    e.operation = name;
    ctx.RaiseError(e);
  }
}

int UserFunction::Call(std::initializer_list<int> args, int fallback) {
  std::vector<Value> values;
  values.reserve(args.size());
  for (int a : args) values.push_back(Value::Int(a));
  Value r = ctx_.Protect([&] {
    // Looked up at each call: the function table may grow meanwhile.
    const NativeFn* fn = ctx_.functions().Find(name_);
    if (fn == nullptr) return Value();
    return (*fn)(ctx_, Args(values.data(), values.size()));
  });
  // A numeric answer loses any fraction here.
  return r.is_num() ? static_cast<int>(r.num()) : fallback;
}

}  // namespace velt
