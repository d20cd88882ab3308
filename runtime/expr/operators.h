// Arithmetic and comparison of values, as the operators of the expression
// language define them. Wrong operand types throw EvalError (gen::kArg) with
// the operator as the operation.
#pragma once

#include "runtime/expr/ast.h"
#include "runtime/value/value.h"

namespace velt {

class Context;

// + - * / % ** on numbers; + and - on texts (concatenation; "-" moves the
// left text's trailing blanks to the end) and on dates (date +/- days, date -
// date). Division or modulus by zero goes to the error handler (its default,
// normally 0, is the result).
Value Arithmetic(Context& ctx, NodeKind op, const Value& a, const Value& b);
Value Negate(const Value& a);

// =, ==, <>, <, <=, >, >= and $. For texts "=" and the orderings compare the
// left text only as far as the right one reaches (unless SET EXACT is on,
// where trailing blanks are ignored and whole texts compared); "==" compares
// byte for byte. NIL equals only NIL; other mixed types are an error.
bool Compare(Context& ctx, NodeKind op, const Value& a, const Value& b);

// Numbers within rounding noise of each other count as equal. Inline: filters
// compare a field with a constant for every record.
inline bool NumbersEqual(double a, double b) {
  if (a == b) return true;
  double fa = a < 0 ? -a : a, fb = b < 0 ? -b : b;
  double d = a - b;
  return (d < 0 ? -d : d) <= 1e-12 * (fa > fb ? fa : fb);
}

// "=" on two texts with the given SET EXACT.
bool TextEquals(std::string_view left, std::string_view right, bool exact);

// The ordering of two texts as "=" and the orderings see it: -1, 0 or 1.
int CompareTexts(std::string_view left, std::string_view right, bool exact);
// The wrong-type error of operator `op` (EvalError, gen::kArg).
[[noreturn]] void OperatorTypeError(NodeKind op);

// The result of comparison `op` (kEq .. kGe) given the ordering c. Inline:
// a filter decides it for every record.
inline bool OrderingHolds(NodeKind op, int c) {
  switch (op) {
    case NodeKind::kEq:
    case NodeKind::kExactEq:
      return c == 0;
    case NodeKind::kNe:
      return c != 0;
    case NodeKind::kLt:
      return c < 0;
    case NodeKind::kLe:
      return c <= 0;
    case NodeKind::kGt:
      return c > 0;
    case NodeKind::kGe:
      return c >= 0;
    default:
      OperatorTypeError(op);
  }
}

// Largest text the operators and functions build (bytes).
inline constexpr std::size_t kMaxTextLength = 16u << 20;

}  // namespace velt
