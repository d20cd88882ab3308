/*
 * Defines the individual reports as descriptions handed to RunGroupedReport: a template, the stems
 * to sum, extra variables and a function that computes one asset's figures. The frame calls that
 * function for each asset it prints, matches the returned values to the stems by position and
 * expects the extra variables to be set along the way. The tax reports first look up their fields
 * and stop if these are lacking, before the frame starts. The last function makes the reports
 * callable by name.
 */
#include "reports/grouped_reports.h"

#include "periods/period_support.h"
#include "reports/grouped_report.h"
#include "reports/tax_books.h"
#include "runtime/expr/builtins.h"
#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialogs.h"

namespace velt {

namespace {

// Receipts are debits of the asset account, while the expense is what the depreciation account was
// credited. With SALDO 1000, receipts 200 and expense 50 the closing figure is 1000 + 200 - 50 =
// 1150.
std::vector<Value> RegisterFigures(ReportAsset& a, int f_saldo) {
  const double rec = a.totals.Debited(a.number(), a.debet_account);
  const double exp = a.totals.Credited(a.number(), a.kredit_account);
  // These two are not summed; they are set before returning because the detail line is filled
  // right after this call.
  SetVar(a.ctx, "DRECSUM", a.Amount(rec));
  SetVar(a.ctx, "DEXPSUM", a.Amount(exp));
  // ASUMMA, DEBET, KREDIT, SALDO
  return {a.Amount(exp), a.Round(a.Num(a.f_debet) + rec), a.Round(a.Num(a.f_kredit) + exp),
          a.Round(a.Num(f_saldo) + rec - exp)};
}

// Book value (on_debit: the account is I->DEBET) or depreciation.
std::vector<Value> TurnoverFigures(ReportAsset& a, bool book_value) {
  const double account = book_value ? a.debet_account : a.kredit_account;
  // Taken as stored and returned unrounded, unlike the closing balance computed from it.
  const Value opening = a.area.Get(book_value ? a.f_debet : a.f_kredit);
  const double debited = a.totals.Debited(a.number(), account);
  const double credited = a.totals.Credited(a.number(), account);
  // Depreciation grows on the credit side, so the two sides swap and one formula serves both
  // accounts. An opening of 300 with 40 credited and 10 debited closes at 300 + 40 - 10 = 330.
  const double rec = book_value ? debited : credited;
  const double exp = book_value ? credited : debited;
  SetVar(a.ctx, "DRECSUM", a.Amount(rec));
  SetVar(a.ctx, "DEXPSUM", a.Amount(exp));
  // ASUMMA, DEBET, KREDIT, SALDOB, SALDOE
  return {a.Amount(exp), a.Round(rec), a.Round(exp), opening, a.Round(opening.num() + rec - exp)};
}

std::vector<Value> InventoryFigures(ReportAsset& a) {
  const double debet = a.Num(a.f_debet), kredit = a.Num(a.f_kredit);
  // The returned balance is the difference of the rounded columns, so a printed line adds up,
  // while SALDO rounds the raw difference. With two decimals, 10.006 and 5.003 give 10.01 - 5.00 =
  // 5.01 in the line but 5.00 in SALDO.
  Value ddebet = a.Round(debet);
  // The name SALDO alone is the asset field; templates reach this as M->SALDO.
  SetVar(a.ctx, "SALDO", a.Round(debet - kredit));
  Value dkredit = a.Round(kredit);
  // ASUMMA, DEBET, KREDIT, SALDO
  return {a.Amount(0), ddebet, dkredit, a.Round(ddebet.num() - dkredit.num())};
}

// The tax book's fields, or a warning when the asset table lacks any.
TaxFields FindTaxFields(Context& ctx) {
  // The fields come from the area current at the call, so the asset area must be selected. The
  // result is returned even after the warning, and the caller has to test it.
  const TaxFields t = TaxFieldsOf(ctx.area());
  if (!t.ok()) WARNWRITE(ctx, "Нет полей налогового учета (TAXCOST, TAXKREDIT, TAXSUMMA)"_cp);
  return t;
}

}  // namespace

void TAXLPT1(Context& ctx) {
  const TaxFields t = FindTaxFields(ctx);
  if (!t.with_group()) return;
  // The fixed grouping suppresses the division or species question. The lambda copies t, so the
  // field numbers are looked up once for the whole run.
  RunGroupedReport(ctx, {"TAXLPT1",
                         "taxreg.prn",
                         {"COST", "SUMMA", "KREDIT", "SALDO"},
                         {},
                         [t](ReportAsset& a) { return TaxFigures(a, t); },
                         ReportGrouping{"taxgroup.dic", "taxgroup.ntx", "TAXGROUP"}});
}

void RAZNLPT1(Context& ctx) {
  const TaxFields t = FindTaxFields(ctx);
  if (!t.ok()) return;
  const int f_saldo = FieldOrThrow(ctx.area(), "SALDO");
  // The empty grouping puts all assets into one group, and the last function admits only those
  // whose books differ. It runs before the figures are computed, so assets with equal books cost
  // no line and enter no total.
  RunGroupedReport(ctx, {"RAZNLPT1",
                         "razn.prn",
                         {"AOST", "TOST", "RAZN", "AAM", "TAM", "AHEAD", "THEAD"},
                         {},
                         [t, f_saldo](ReportAsset& a) { return DifferenceFigures(a, t, f_saldo); },
                         ReportGrouping{},
                         [t, f_saldo](ReportAsset& a) { return BooksOf(a, t, f_saldo).differ(); }});
}

void VELTLPT1(Context& ctx) {
  const int f_saldo = FieldOrThrow(ctx.area(), "SALDO");
  // DRECSUM and DEXPSUM are listed as extras so that they exist as privates of the run before
  // RegisterFigures sets them.
  RunGroupedReport(ctx, {"VELTLPT1",
                         "velt.prn",
                         {"ASUMMA", "DEBET", "KREDIT", "SALDO"},
                         {"DRECSUM", "DEXPSUM"},
                         [f_saldo](ReportAsset& a) { return RegisterFigures(a, f_saldo); }});
}

void OBORBLPT1(Context& ctx) {
  // This statement and OBORALPT1 share one figure function; true selects the asset account, false
  // the depreciation account.
  RunGroupedReport(ctx, {"OBORBLPT1",
                         "oborotb.prn",
                         {"ASUMMA", "DEBET", "KREDIT", "SALDOB", "SALDOE"},
                         {"DRECSUM", "DEXPSUM"},
                         [](ReportAsset& a) { return TurnoverFigures(a, true); }});
}

void OBORALPT1(Context& ctx) {
  RunGroupedReport(ctx, {"OBORALPT1",
                         "oborota.prn",
                         {"ASUMMA", "DEBET", "KREDIT", "SALDOB", "SALDOE"},
                         {"DRECSUM", "DEXPSUM"},
                         [](ReportAsset& a) { return TurnoverFigures(a, false); }});
}

void OPISJLPT1(Context& ctx) {
  // SALDO is both a stem and an extra: the stem makes DSALDO, ISALDO and SSALDO, the extra the
  // plain variable that InventoryFigures sets.
  RunGroupedReport(ctx, {"OPISJLPT1",
                         "opisj.prn",
                         {"ASUMMA", "DEBET", "KREDIT", "SALDO"},
                         {"SALDO"},
                         [](ReportAsset& a) { return InventoryFigures(a); }});
}

void RegisterGroupedReportFunctions(FunctionTable& t) {
  auto report = [&t](const char* name, void (*fn)(Context&)) {
    // The stored lambda copies the function pointer, so it does not depend on this helper, which
    // ends with the registration. The reports take no arguments and return a single blank.
    t.Register(name, [fn](Context& c, Args) {
      fn(c);
      return Value::Char(" ");
    });
  };
  report("VELTLPT1", VELTLPT1);
  report("OBORBLPT1", OBORBLPT1);
  report("OBORALPT1", OBORALPT1);
  report("OPISJLPT1", OPISJLPT1);
  report("TAXLPT1", TAXLPT1);
  report("RAZNLPT1", RAZNLPT1);
  // Unlike the reports it takes four numbers, the corners of the box, and returns the choice
  // itself.
  t.Register("DICFRAG", [](Context& c, Args a) {
    auto n = [&](std::size_t i) { return static_cast<int>(builtin::Int(a, i, "DICFRAG", 0, 255)); };
    return Value::Int(DICFRAG(c, n(0), n(1), n(2), n(3)));
  });
}

}  // namespace velt
