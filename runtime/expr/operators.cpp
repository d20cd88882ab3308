/*
 * Carries out the language's arithmetic and comparison operators on values. Arithmetic and Compare
 * choose by operand types first and by operator second; a pair that no branch accepts ends in
 * TypeError. Numbers go through Numeric, which also decides how many decimals the result carries,
 * and texts are compared by CompareText, which the exported text functions share. Comparisons
 * mostly reduce to an ordering of -1, 0 or 1 that OrderingHolds turns into the answer.
 */
#include "runtime/expr/operators.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/expr/context.h"
#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"
#include "runtime/value/trim.h"

namespace velt {

namespace {

// Errors name an operator in one fixed spelling, however it was written: "^" is reported as "**",
// and "#" or "!=" as "<>".
const char* OpName(NodeKind op) {
  switch (op) {
    case NodeKind::kAdd:
      return "+";
    case NodeKind::kSub:
      return "-";
    case NodeKind::kMul:
      return "*";
    case NodeKind::kDiv:
      return "/";
    case NodeKind::kMod:
      return "%";
    case NodeKind::kPow:
      return "**";
    case NodeKind::kEq:
      return "=";
    case NodeKind::kExactEq:
      return "==";
    case NodeKind::kNe:
      return "<>";
    case NodeKind::kLt:
      return "<";
    case NodeKind::kLe:
      return "<=";
    case NodeKind::kGt:
      return ">";
    case NodeKind::kGe:
      return ">=";
    case NodeKind::kContains:
      return "$";
    default:
      return "?";
  }
}

[[noreturn]] void TypeError(NodeKind op) {
  ThrowEval(gen::kArg, std::string(msg::kArg), OpName(op));
}

bool IsWhole(double x) { return std::fabs(x - std::trunc(x)) < 1e-9 * std::max(1.0, std::fabs(x)); }

// A result that is not a finite number (an overflow) is an error: such
// values could not be shown, stored or used as an index.
Value Finite(double x, int decimals, NodeKind op) {
  if (!std::isfinite(x)) ThrowEval(gen::kNumOverflow, std::string(msg::kNumErr), OpName(op));
  return Value::Num(x, decimals);
}

// Sums, differences and remainders keep the larger count of decimals, and products add the counts
// up to 15: 1.25 * 0.5 carries three.
Value Numeric(Context& ctx, NodeKind op, const Number& a, const Number& b) {
  switch (op) {
    case NodeKind::kAdd:
      return Finite(a.value + b.value, std::max(a.decimals, b.decimals), op);
    case NodeKind::kSub:
      return Finite(a.value - b.value, std::max(a.decimals, b.decimals), op);
    case NodeKind::kMul:
      return Finite(a.value * b.value, std::min(a.decimals + b.decimals, 15), op);
    case NodeKind::kDiv: {
      // Tested before dividing, so that a zero divisor reaches the error handler instead of
      // failing in Finite as an overflow.
      if (b.value == 0) return ctx.eval().DivideByZero(OpName(op));
      double q = a.value / b.value;
      // 6 / 3 has whole operands and a whole quotient and gets 0 decimals; 7 / 2 gets the number
      // set in the settings.
      bool whole = a.decimals == 0 && b.decimals == 0 && IsWhole(q);
      return Finite(q, whole ? 0 : ctx.settings().decimals, op);
    }
    case NodeKind::kMod: {
      if (b.value == 0) return ctx.eval().DivideByZero(OpName(op));
      // The remainder takes the sign of the left operand: -7 % 3 is -1.
      return Finite(std::fmod(a.value, b.value), std::max(a.decimals, b.decimals), op);
    }
    case NodeKind::kPow: {
      double r = std::pow(a.value, b.value);
      // NaN, as from a negative base with a fractional exponent, gets its own code here; Finite
      // would report it as an overflow. 0 ** -1 is infinite and does go to Finite.
      if (std::isnan(r)) ThrowEval(gen::kNumErr, std::string(msg::kNumErr), "**");
      bool whole = a.decimals == 0 && b.decimals == 0 && b.value >= 0 && IsWhole(r);
      return Finite(r, whole ? 0 : ctx.settings().decimals, op);
    }
    default:
      TypeError(op);
  }
}

void CheckLength(std::size_t n, NodeKind op) {
  if (n > kMaxTextLength) ThrowEval(gen::kStrOverflow, std::string(msg::kStrOverflow), OpName(op));
}

// Without `exact` the result depends on the order of the operands: "ABC" against "AB" gives 0, but
// "AB" against "ABC" gives -1. An empty right text therefore equals every left text.
int CompareText(std::string_view a, std::string_view b, bool exact) {
  if (exact) {
    a = RTrimView(a);
    b = RTrimView(b);
  }
  std::size_t n = std::min(a.size(), b.size());
  // memcmp orders by unsigned byte value. It is skipped for zero length because an empty view may
  // hold a null pointer.
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  if (b.size() < a.size()) return exact ? 1 : 0;  // left reaches past the right: equal unless exact
  return -1;
}

}  // namespace

bool TextEquals(std::string_view left, std::string_view right, bool exact) {
  return CompareText(left, right, exact) == 0;
}

int CompareTexts(std::string_view left, std::string_view right, bool exact) {
  return CompareText(left, right, exact);
}

// Lets the inline OrderingHolds in the header raise the same error.
void OperatorTypeError(NodeKind op) { TypeError(op); }

Value Arithmetic(Context& ctx, NodeKind op, const Value& a, const Value& b) {
  if (a.is_num() && b.is_num()) return Numeric(ctx, op, a.number(), b.number());
  if (a.is_char() && b.is_char()) {
    if (op == NodeKind::kAdd) {
      // The limit is tested before the result is built, so an oversized text is never allocated.
      CheckLength(a.str().size() + b.str().size(), op);
      std::string s;
      s.reserve(a.str().size() + b.str().size());
      s += a.str();
      s += b.str();
      return Value::Char(std::move(s));
    }
    if (op == NodeKind::kSub) {
      CheckLength(a.str().size() + b.str().size(), op);
      const std::string& l = a.str();
      // "AB  " - "C" keeps two characters, adds C and puts the two blanks back at the end: "ABC
      // ". A left text of blanks keeps nothing and all its blanks follow the right text.
      std::size_t keep = l.find_last_not_of(' ');
      keep = keep == std::string::npos ? 0 : keep + 1;
      std::string s = l.substr(0, keep);
      s += b.str();
      s.append(l.size() - keep, ' ');
      return Value::Char(std::move(s));
    }
    TypeError(op);
  }
  if (a.is_date() && b.is_num() && (op == NodeKind::kAdd || op == NodeKind::kSub)) {
    // An empty date stays empty whatever number is added or subtracted.
    if (a.date().empty()) return a;
    double days = std::trunc(b.num());
    // The bound keeps the cast to int32_t in range, and the negated form also refuses NaN.
    // Fractions of a day were cut off above.
    if (!(std::fabs(days) <= 4e6))
      ThrowEval(gen::kNumOverflow, std::string(msg::kNumErr), OpName(op));
    int32_t jd = a.date().day_number() + static_cast<int32_t>(op == NodeKind::kAdd ? days : -days);
    return Value::DateV(Date::FromDayNumber(jd));
  }
  // Swapping the operands brings the date to the left, so this recursion goes one level deep. A
  // number minus a date is a type error.
  if (a.is_num() && b.is_date() && op == NodeKind::kAdd) return Arithmetic(ctx, op, b, a);
  if (a.is_date() && b.is_date() && op == NodeKind::kSub)
    return Value::Num(static_cast<double>(a.date().day_number()) - b.date().day_number(), 0);
  TypeError(op);
}

Value Negate(const Value& a) {
  if (!a.is_num()) ThrowEval(gen::kArg, std::string(msg::kArg), "-");
  const Number& n = a.number();
  // Unlike the results of Numeric, this one keeps the operand's width.
  return Value::Num(-n.value, n.width, n.decimals);
}

bool Compare(Context& ctx, NodeKind op, const Value& a, const Value& b) {
  bool exact = ctx.settings().exact;
  if (op == NodeKind::kContains) {
    if (!a.is_char() || !b.is_char()) TypeError(op);
    // find would report an empty text at position 0, so this test is what makes "" $ x false.
    if (a.str().empty()) return false;
    return b.str().find(a.str()) != std::string::npos;
  }
  if (a.type() != b.type()) {
    // NIL against another type answers = and == with false and <> with true; the orderings fall
    // through to the type error.
    if (a.is_nil() || b.is_nil()) {
      if (op == NodeKind::kEq || op == NodeKind::kExactEq) return false;
      if (op == NodeKind::kNe) return true;
    }
    TypeError(op);
  }
  int c = 0;
  switch (a.type()) {
    case ValueType::kNil:
      c = 0;
      break;
    case ValueType::kCharacter:
      // Must return before CompareText, which would ignore what the left text has beyond the
      // right, or trailing blanks under exact.
      if (op == NodeKind::kExactEq) return a.str() == b.str();
      c = CompareText(a.str(), b.str(), exact);
      break;
    case ValueType::kNumeric:
      // Near-equal numbers are settled first so that all operators agree: 0.1 + 0.2 against 0.3
      // gives 0, making <= and >= true and > false.
      c = NumbersEqual(a.num(), b.num()) ? 0 : (a.num() < b.num() ? -1 : 1);
      break;
    case ValueType::kDate:
      c = a.date() == b.date() ? 0 : (a.date() < b.date() ? -1 : 1);
      break;
    case ValueType::kLogical:
      // False sorts before true.
      c = a.log() == b.log() ? 0 : (a.log() ? 1 : -1);
      break;
    case ValueType::kArray:
    case ValueType::kBlock:
      // Arrays and blocks have no ordering, so the remaining operators are type errors.
      if (op == NodeKind::kExactEq || op == NodeKind::kEq) return ExactlyEqual(a, b);
      if (op == NodeKind::kNe) return !ExactlyEqual(a, b);
      TypeError(op);
  }
  return OrderingHolds(op, c);
}

}  // namespace velt
