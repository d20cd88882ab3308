// Number functions: str, strzero, val, int, round, abs, max, min, mod, sqrt,
// exp, log, transform.
#include <cmath>

#include "runtime/console/picture.h"
#include "runtime/expr/builtins.h"
#include "runtime/expr/context.h"
#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"
#include "runtime/expr/operators.h"
#include "runtime/value/number_rules.h"

namespace velt {

namespace {

using builtin::ArgError;
using builtin::Has;
using builtin::Int;
using builtin::Num;

// Computes the numeric functions that expressions can call. Handlers check their arguments, do the
// arithmetic and return a Value; RegisterNumberBuiltins enters them in the function table by name.
// Besides the number, a result carries a count of decimals, taken from the arguments, from the
// rounding or from the session's settings, and STR later formats by it.
constexpr FunctionTable::Kind kB = FunctionTable::Kind::kBuiltin;

// str(n) uses the number's own width and decimals; str(n, w) w columns without
// decimals; str(n, w, d) both given.
std::string StrOf(Args a, std::string_view fn) {
  if (a.empty() || !a[0].is_num()) ArgError(fn);
  const Number& n = a[0].number();
  if (!Has(a, 1)) return FormatNumber(n.value, n.width, n.decimals);
  int64_t w = Int(a, 1, fn, 0, 255);
  int64_t d = Has(a, 2) ? Int(a, 2, fn, 0, 15) : 0;
  return FormatNumber(n.value, static_cast<int>(w), static_cast<int>(d));
}

Value Str(Context&, Args a) { return Value::Char(StrOf(a, "STR")); }

// Works on the finished text of StrOf, where a minus may stand after padding. The loop turns "
// -5" into "0005" and the last step into "-005", so the width does not change.
Value StrZero(Context&, Args a) {
  std::string s = StrOf(a, "STRZERO");
  bool neg = false;
  for (char& c : s) {
    if (c == '-') {
      neg = true;
      c = '0';
    } else if (c == ' ')
      c = '0';
  }
  if (neg && !s.empty()) s[0] = '-';
  return Value::Char(std::move(s));
}

Value Val(Context&, Args a) {
  int dec = 0;
  double x = ParseNumberPrefix(builtin::Text(a, 0, "VAL"), &dec);
  return Value::Num(x, dec);
}

Value IntFn(Context&, Args a) {
  double x = std::trunc(Num(a, 0, "INT"));
  return Value::Num(x, 0);
}

// Negative places are handled by scaling: round(1234, -2) divides by 100, rounds 12.34 to 12 and
// multiplies back to 1200, with no decimals.
Value Round(Context&, Args a) {
  double x = Num(a, 0, "ROUND");
  int64_t d = Has(a, 1) ? Int(a, 1, "ROUND", -15, 15) : 0;
  if (d >= 0) return Value::Num(RoundHalfAway(x, static_cast<int>(d)), static_cast<int>(d));
  double p = std::pow(10.0, static_cast<double>(-d));
  return Value::Num(RoundHalfAway(x / p, 0) * p, 0);
}

Value Abs(Context&, Args a) {
  // The result of Num is dropped; it runs first so that a wrong argument is caught before number()
  // is read for the width and decimals.
  const Number& n = (Num(a, 0, "ABS"), a[0].number());
  return Value::Num(std::fabs(n.value), n.width, n.decimals);
}

// Returns one of the two arguments itself, so its width and decimals come along. Equal values
// yield the first, a number mixed with a date is an argument error, and arguments past the second
// are ignored.
Value MaxMin(Args a, bool want_max, std::string_view fn) {
  if (a.size() < 2) ArgError(fn);
  if (a[0].is_num() && a[1].is_num()) {
    bool first = want_max ? a[0].num() >= a[1].num() : a[0].num() <= a[1].num();
    return first ? a[0] : a[1];
  }
  if (a[0].is_date() && a[1].is_date()) {
    bool first = want_max ? a[0].date() >= a[1].date() : a[0].date() <= a[1].date();
    return first ? a[0] : a[1];
  }
  ArgError(fn);
}

Value Mod(Context& ctx, Args a) {
  const Number& x = (Num(a, 0, "MOD"), a[0].number());
  const Number& y = (Num(a, 1, "MOD"), a[1].number());
  if (y.value == 0) return ctx.eval().DivideByZero("MOD");
  // fmod follows the dividend's sign: mod(-7, 3) is -1 here and 2 after the divisor is added,
  // mod(7, -3) goes from 1 to -2. An exact multiple stays 0.
  double r = std::fmod(x.value, y.value);
  // The remainder takes the divisor's sign.
  if (r != 0 && ((r < 0) != (y.value < 0))) r += y.value;
  return Value::Num(r, std::max(x.decimals, y.decimals));
}

Value Sqrt(Context& ctx, Args a) {
  double x = Num(a, 0, "SQRT");
  // Zero and negative input give 0 here, while LOG raises an error for both.
  return Value::Num(x <= 0 ? 0 : std::sqrt(x), ctx.settings().decimals);
}

Value Exp(Context& ctx, Args a) {
  double r = std::exp(Num(a, 0, "EXP"));
  // A result too large for a double arrives as infinity and is reported instead of being returned.
  if (std::isinf(r)) ThrowEval(gen::kNumOverflow, std::string(msg::kNumErr), "EXP");
  return Value::Num(r, ctx.settings().decimals);
}

Value Log(Context& ctx, Args a) {
  double x = Num(a, 0, "LOG");
  if (x <= 0) ThrowEval(gen::kNumErr, std::string(msg::kNumErr), "LOG");
  return Value::Num(std::log(x), ctx.settings().decimals);
}

Value Transform(Context& ctx, Args a) {
  if (a.empty()) ArgError("TRANSFORM");
  std::string pic;
  if (Has(a, 1)) pic = builtin::Text(a, 1, "TRANSFORM");
  return Value::Char(TransformPicture(a[0], pic, ctx.settings().dates));
}

}  // namespace

void RegisterNumberBuiltins(FunctionTable& t) {
  t.Register("STR", Str, kB);
  t.Register("STRZERO", StrZero, kB);
  t.Register("VAL", Val, kB);
  t.Register("INT", IntFn, kB);
  t.Register("ROUND", Round, kB);
  t.Register("ABS", Abs, kB);
  t.Register(
      "MAX", [](Context&, Args a) { return MaxMin(a, true, "MAX"); }, kB);
  t.Register(
      "MIN", [](Context&, Args a) { return MaxMin(a, false, "MIN"); }, kB);
  t.Register("MOD", Mod, kB);
  t.Register("SQRT", Sqrt, kB);
  t.Register("EXP", Exp, kB);
  t.Register("LOG", Log, kB);
  t.Register("TRANSFORM", Transform, kB);
}

}  // namespace velt
