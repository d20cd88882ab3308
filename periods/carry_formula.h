// The plainest carry-over formulas, evaluated without the formula engine:
// operands joined by + and -, each a numeric field of the asset table, the
// memory variable SUMMA, or an unsigned number ("KREDIT+SUMMA",
// "MONTHS+1", "DEBET-KREDIT"). The carry-over evaluates such a formula on
// every asset; compiled once, it costs a few field reads instead of a
// parse per asset. Anything else (and any text the engine would reject)
// does not compile and goes through FORMULA as before.
//
// The value is the engine's, bit for bit: a running result that starts at 0
// and takes each operand in turn, left to right, names resolved as the
// engine resolves them (a field of the current area first, then the
// variable). No operator of this form can fail, so no error window is lost.
#pragma once

#include <string_view>
#include <vector>

#include "runtime/table/work_areas.h"

namespace velt {

class PlainSum {
 public:
  // Compiles `text` (as TRANSLATE gives it) against the fields of `area`;
  // false when the text is not of the plain form or names anything but a
  // numeric field of `area` or SUMMA (which must then not be a field).
  bool Compile(std::string_view text, const WorkArea& area);

  // The value over the current record of `area` (the area compiled
  // against), with `summa` as the value of SUMMA.
  double Evaluate(const WorkArea& area, double summa) const {
    return EvaluateWith([&area](int field) { return area.GetNum(field); }, summa);
  }
  // The same with the fields' values from `read(field index)`.
  template <class Read>
  double EvaluateWith(Read&& read, double summa) const {
    double r = 0;
    for (const Term& t : terms_) {
      const double v = t.field >= 0 ? read(t.field) : t.field == kSumma ? summa : t.constant;
      r = t.minus ? r - v : r + v;
    }
    return r;
  }

 private:
  static constexpr int kSumma = -1, kConstant = -2;
  struct Term {
    int field;  // field index, kSumma or kConstant
    double constant;
    bool minus;
  };
  std::vector<Term> terms_;
};

}  // namespace velt
