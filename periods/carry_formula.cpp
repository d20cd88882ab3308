/*
 * Turns a formula of operands joined by + and - into the list of terms that EvaluateWith runs
 * through. One pass reads an operand, stores it with the sign found before it, then either ends
 * with the text or takes the next sign. After a false return terms_ may hold part of a formula, so
 * the object is usable only after true.
 */
#include "periods/carry_formula.h"

#include <cstdint>

#include "formula/formula_scanner.h"

namespace velt {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

bool PlainSum::Compile(std::string_view text, const WorkArea& area) {
  terms_.clear();
  if (text.empty() || !area.used()) return false;
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
  const std::vector<FieldDesc>& fields = area.Fields();
  std::size_t i = 0;
  bool minus = false;
  for (;;) {
    Term t{kConstant, 0, minus};
    if (i < text.size() && IsCapital(text[i])) {
      const std::size_t start = i;
      while (i < text.size() && (IsCapital(text[i]) || IsDigit(text[i]))) ++i;
      const std::string_view name = text.substr(start, i - start);
      if (name.size() > static_cast<std::size_t>(FormulaScanner::kMaxName)) return false;
      int found = -1;
      // Fields are searched before SUMMA is considered, so a field of that name hides the
      // variable, and a non-numeric one refuses the formula.
      for (std::size_t f = 0; f < fields.size() && found < 0; ++f)
        if (fields[f].name == name) found = static_cast<int>(f);
      if (found >= 0) {
        if (fields[static_cast<std::size_t>(found)].type != FieldType::kNumeric) return false;
        t.field = found;
      } else if (name == "SUMMA") {
        t.field = kSumma;
      } else {
        return false;
      }
    } else if (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) {
      // Digits with at most one point, read as the engine reads them: the
      // digits as a whole number divided by the power of ten of the
      // decimals (exact operands, so the quotient is correctly rounded).
      uint64_t mantissa = 0;
      int digits = 0, decimals = -1;
      for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
          if (decimals >= 0) return false;
          decimals = 0;
          continue;
        }
        mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
        // Fourteen digits keep the mantissa below 2^53, exact as a double, and the index into
        // kPow10 within its 15 entries.
        if (++digits > 14) return false;
        if (decimals >= 0) ++decimals;
      }
      // "12.50" gives mantissa 1250 and two decimals, so 1250 / 100 = 12.5.
      t.constant = static_cast<double>(mantissa) / kPow10[decimals < 0 ? 0 : decimals];
    } else {
      // A leading or doubled sign ends here, as does a trailing one: after "KREDIT+" the loop
      // looks for an operand at the end of the text.
      return false;
    }
    terms_.push_back(t);
    if (i == text.size()) return true;
    if (text[i] != '+' && text[i] != '-') return false;
    minus = text[i] == '-';
    ++i;
  }
}

}  // namespace velt
