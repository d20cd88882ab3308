// The arithmetic of the formula language, shared by the parser and the
// programs compiled from it so that both give the same bits.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "formula/formula_program.h"

namespace velt::formula_numbers {

enum class Fn { kInt, kInr, kAbs, kExp, kLog, kSqr, kSqrt };

inline Fn FunctionOf(std::string_view t) {
  if (t == "INT(") return Fn::kInt;
  if (t == "INR(") return Fn::kInr;
  if (t == "ABS(") return Fn::kAbs;
  if (t == "EXP(") return Fn::kExp;
  if (t == "LOG(") return Fn::kLog;
  if (t == "SQR(") return Fn::kSqr;
  return Fn::kSqrt;
}

inline bool IsWhole(double x) { return x == std::trunc(x); }

// Decimals of a product, as the expression evaluator gives them.
inline int MulDecimals(int a, int b) { return std::min(a + b, 15); }

inline FormulaNum Add(FormulaNum a, FormulaNum b) { return {a.v + b.v, std::max(a.dec, b.dec)}; }
inline FormulaNum Sub(FormulaNum a, FormulaNum b) { return {a.v - b.v, std::max(a.dec, b.dec)}; }
inline FormulaNum Mul(FormulaNum a, FormulaNum b) {
  return {a.v * b.v, MulDecimals(a.dec, b.dec)};
}
// REQUIRES: b.v != 0 (a fault of the formula otherwise).
inline FormulaNum Div(FormulaNum a, FormulaNum b, int div_decimals) {
  const double q = a.v / b.v;
  const bool whole = a.dec == 0 && b.dec == 0 && IsWhole(q);
  return {q, whole ? 0 : div_decimals};
}
// REQUIRES: base.v > 0.
inline FormulaNum Pow(FormulaNum base, FormulaNum e, int div_decimals) {
  return {std::exp(std::log(base.v) * e.v), div_decimals};
}

// One of the functions over x; false for a value outside its domain (the
// result is then 0).
inline bool Apply(Fn fn, FormulaNum x, int div_decimals, FormulaNum* out) {
  switch (fn) {
    case Fn::kInt:
      *out = {std::trunc(x.v), 0};
      return true;
    case Fn::kInr:
      *out = {std::trunc(x.v + 0.5), 0};
      return true;
    case Fn::kAbs:
      *out = {std::fabs(x.v), x.dec};
      return true;
    case Fn::kExp:
      *out = {std::exp(x.v), div_decimals};
      return true;
    case Fn::kSqr:
      *out = {x.v * x.v, MulDecimals(x.dec, x.dec)};
      return true;
    case Fn::kLog:
      if (!(x.v > 0)) break;
      *out = {std::log(x.v), div_decimals};
      return true;
    case Fn::kSqrt:
      if (x.v < 0) break;
      *out = {std::sqrt(x.v), div_decimals};
      return true;
  }
  *out = {0, div_decimals};
  return false;
}

// The value of a number token (digits with at most one point) and the count of
// its digits after the point.
inline FormulaNum NumberOf(std::string_view t) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  uint64_t mantissa = 0;
  int digits = 0;
  int decimals = -1;
  for (char c : t) {
    if (c == '.') {
      decimals = 0;
      continue;
    }
    mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
    ++digits;
    if (decimals >= 0) ++decimals;
  }
  if (decimals < 0) decimals = 0;
  if (digits <= 15) {
    // Both operands are exact, so the quotient is the correctly rounded value.
    return {static_cast<double>(mantissa) / kPow10[decimals], decimals};
  }
  double x = 0;
  std::from_chars(t.data(), t.data() + t.size(), x);
  return {x, decimals};
}

}  // namespace velt::formula_numbers
