/*
 * Runs the registration of every built-in group and supplies the argument checks those groups
 * share. Each typed getter tests presence and type before it reads the value, and leaves through
 * ArgError otherwise, so callers can use the result unchecked.
 */
#include "runtime/expr/builtins.h"

#include <cmath>

#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"
#include "runtime/value/number_rules.h"

namespace velt {

void RegisterBuiltins(FunctionTable& table) {
  RegisterStringBuiltins(table);
  RegisterNumberBuiltins(table);
  RegisterDateBuiltins(table);
  RegisterTableBuiltins(table);
  RegisterMiscBuiltins(table);
}

namespace builtin {

void ArgError(std::string_view fn) {
  ThrowEval(gen::kArg, std::string(msg::kArg), std::string(fn));
}

// The reference points into the argument's own value and must not outlive it.
const std::string& Text(Args a, std::size_t i, std::string_view fn) {
  if (i >= a.size() || !a[i].is_char()) ArgError(fn);
  return a[i].str();
}

double Num(Args a, std::size_t i, std::string_view fn) {
  if (i >= a.size() || !a[i].is_num()) ArgError(fn);
  return a[i].num();
}

// With limits 0 and 4, 7.9 gives 4 and -0.5 gives 0. NaN is refused first because it passes both
// comparisons, and the limits are applied before the cast because converting an out-of-range
// double is undefined.
int64_t Int(Args a, std::size_t i, std::string_view fn, int64_t lo, int64_t hi) {
  double x = std::trunc(Num(a, i, fn));
  if (std::isnan(x)) ArgError(fn);
  if (x < static_cast<double>(lo)) return lo;
  if (x > static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(x);
}

bool Bool(Args a, std::size_t i, std::string_view fn) {
  if (i >= a.size() || !a[i].is_bool()) ArgError(fn);
  return a[i].log();
}

Date DateArg(Args a, std::size_t i, std::string_view fn) {
  if (i >= a.size() || !a[i].is_date()) ArgError(fn);
  return a[i].date();
}

std::string NumberText(const Value& v) {
  const Number& n = v.number();
  return FormatNumber(n.value, n.width, n.decimals);
}

}  // namespace builtin
}  // namespace velt
