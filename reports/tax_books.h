// The figures of the two books of one asset, as the tax register and the
// differences between the books print them, shared with the spreadsheet
// export so that the sheets and the printed reports cannot disagree.
#pragma once

#include <vector>

#include "reports/grouped_report.h"

namespace velt {

// The tax book's fields of the asset table; absent fields are -1.
struct TaxFields {
  int group = -1, cost = -1, kredit = -1, summa = -1;
  // The differences need the three amounts; the register the group too.
  bool ok() const { return cost >= 0 && kredit >= 0 && summa >= 0; }
  bool with_group() const { return ok() && group >= 0; }
};

TaxFields TaxFieldsOf(WorkArea& assets);

// COST, SUMMA, KREDIT, SALDO: the tax cost, this month's charge, the
// depreciation and the residual at the end of the month.
std::vector<Value> TaxFigures(ReportAsset& a, const TaxFields& t);

// Both books of one asset at the end of the month: the residual and the
// month's charge of each, rounded. The accounting residual is SALDO with the
// month's postings debited to I->DEBET added and those credited to
// I->KREDIT taken off; its charge is what was credited to I->KREDIT.
struct TwoBooks {
  double acc_rest, acc_charge, tax_rest, tax_charge;
  bool differ() const { return acc_rest != tax_rest || acc_charge != tax_charge; }
};

TwoBooks BooksOf(ReportAsset& a, const TaxFields& t, int f_saldo);

// AOST, TOST, RAZN, AAM, TAM, AHEAD, THEAD: the residual in accounting and
// in the tax book, their difference (tax less accounting), the charge in
// each, and the difference again split by which book runs ahead (AHEAD:
// accounting has written off more; THEAD: the tax book has).
std::vector<Value> DifferenceFigures(ReportAsset& a, const TaxFields& t, int f_saldo);

}  // namespace velt
