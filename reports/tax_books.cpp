/*
 * Computes one asset's amounts in the tax book and in accounting. DifferenceFigures builds on
 * BooksOf, so both work from the same rounded residuals and charges.
 */
#include "reports/tax_books.h"

namespace velt {

TaxFields TaxFieldsOf(WorkArea& a) {
  return {a.FieldIndex("TAXGROUP"), a.FieldIndex("TAXCOST"), a.FieldIndex("TAXKREDIT"), a.FieldIndex("TAXSUMMA")};
}

std::vector<Value> TaxFigures(ReportAsset& a, const TaxFields& t) {
  const double cost = a.Num(t.cost), kredit = a.Num(t.kredit), summa = a.Num(t.summa);
  return {a.Round(cost), a.Round(summa), a.Round(kredit + summa), a.Round(cost - kredit - summa)};
}

TwoBooks BooksOf(ReportAsset& a, const TaxFields& t, int f_saldo) {
  const double rec = a.totals.Debited(a.number(), a.debet_account);
  const double exp = a.totals.Credited(a.number(), a.kredit_account);
  const double tax_charge = a.Num(t.summa);
  // With SALDO 1000, 200 debited and 50 credited, the accounting residual is 1150 and its charge
  // 50.
  return {a.Round(a.Num(f_saldo) + rec - exp).num(), a.Round(exp).num(),
          a.Round(a.Num(t.cost) - a.Num(t.kredit) - tax_charge).num(), a.Round(tax_charge).num()};
}

std::vector<Value> DifferenceFigures(ReportAsset& a, const TaxFields& t, int f_saldo) {
  const TwoBooks b = BooksOf(a, t, f_saldo);
  // Taken from the rounded residuals, so it agrees with the printed columns. Tax 900 against
  // accounting 1000 gives -100, hence AHEAD 0 and THEAD 100.
  const double razn = a.Round(b.tax_rest - b.acc_rest).num();
  return {a.Round(b.acc_rest),  a.Round(b.tax_rest),   a.Round(razn),
          a.Round(b.acc_charge), a.Round(b.tax_charge), a.Round(razn > 0 ? razn : 0),
          a.Round(razn < 0 ? -razn : 0)};
}

}  // namespace velt
