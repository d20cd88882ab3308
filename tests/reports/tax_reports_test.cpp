// The tax register and the differences between the books, printed from the
// sample installation after the month's calculation of every asset, line by
// line and in total against the tables read back, and the month's tax charge
// against the tax rules worked out here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>

#include "periods/raschet.h"
#include "reports/grouped_reports.h"
#include "tests/reports/installed_reports.h"
#include "tests/reports/report_figures.h"

namespace velt::reports_test {
namespace {

// a / b rounded half away from zero, for a >= 0 and b > 0.
int64_t Div(int64_t a, int64_t b) { return (2 * a + b) / (2 * b); }
// Amounts are compared as whole kopecks. Rounding matters because 0.29 * 100 is slightly below 29
// in a double and would truncate to 28.
int64_t Kop(double x) { return std::llround(x * 100); }

// The month's tax charge of an asset, in kopecks.
int64_t TaxCharge(const DbfRecord& a) {
  // Entry 0 is a filler so that the group number is the index. With 1000.00 left in group 5,
  // Div(100000 * 27, 1000) gives 2700 kopecks, or 27.00.
  static const int64_t kRate[] = {0, 143, 88, 56, 38, 27, 18, 13, 10, 8, 7};  // tenths of %
  // TAXKREDIT is taken as the sum charged before this month, so rest is what remained at the
  // month's start. The register test adds the new charge to it separately.
  const int64_t cost = Kop(a.Num("TAXCOST")), rest = cost - Kop(a.Num("TAXKREDIT"));
  const int months = static_cast<int>(a.Num("MONTHS")), life = static_cast<int>(a.Num("TAXLIFE"));
  const int group = static_cast<int>(a.Num("TAXGROUP"));
  if (months == 0 || a.Text("IN_SERVICE") != "T" || rest <= 0) return 0;
  int64_t am = 0;
  // Method 2 charges the rate on the remainder. Otherwise the cost is spread evenly over the life,
  // and the last month takes what rounding left: 100.00 over 3 months gives 33.33, 33.33 and
  // 33.34. A life of zero charges nothing and avoids a division by zero.
  if (a.Num("TAXMETHOD") == 2)
    am = group >= 1 && group <= 10 ? Div(rest * kRate[group], 1000) : 0;
  else if (life > 0)
    am = months >= life ? rest : Div(cost, life);
  // A charge can't exceed the remainder, so an asset with 5.00 left and an even share of 8.00 is
  // charged 5.00.
  return std::max<int64_t>(0, std::min(am, rest));
}

// Every asset marked and calculated, as F4 on a marked journal does.
void CalculateAll(InstalledReports& inst) {
  // A failed ASSERT in this helper returns from the helper alone, and the calling test carries on.
  Context& ctx = inst.ctx();
  WorkArea& a = ctx.areas().area(1);
  long n = 0;
  // The deletion flag serves as the journal's mark. MARK below has to hold the same count, which
  // is why n advances with each record.
  for (a.GoTop(); !a.Eof(); a.Skip(1), ++n) ASSERT_TRUE(a.Delete().ok());
  ctx.vars().Assign("MARK", Value::Int(n));
  ctx.areas().Select(1);
  ASSERT_TRUE(RunCalculation(ctx));
  // Sample reads the table files with its own reader, so the results have to be written out before
  // one is constructed.
  ASSERT_TRUE(ctx.areas().CommitAll().ok());
  EXPECT_TRUE(inst.errors.empty());
}

TEST(TaxReports, TheRegisterByGroupAfterTheMonthsCalculation) {
  InstalledReports inst;
  CalculateAll(inst);
  inst.answers.Add({key::kEnter});  // Да: no grouping is asked
  TAXLPT1(inst.ctx());
  inst.answers.ExpectAllUsed();
  Sample s(inst.work(), inst.period(), "taxgroup.dic");
  const std::string printed = inst.Printed();
  // Setting SHOW_REPORT in the environment shows the whole report on stderr, which helps when a
  // line fails to match.
  if (getenv("SHOW_REPORT")) std::cerr << Cp866ToUtf8(printed);

  std::map<double, std::vector<double>> details;
  // Footings and balances are kept in print order and later matched by index with Sample's groups,
  // which are sorted by D1.
  std::vector<std::vector<double>> footings, balances, grand;
  for (const std::string& line : PrintedLines(printed)) {
    double n = 0;
    if (IsDetail(line, &n))
      details[n] = LastNumbers(line, 4);
    else if (StartsWith(line, "Итого по группе"))
      footings.push_back(LastNumbers(line, 4));
    else if (StartsWith(line, "Суммарный баланс группы"))
      balances.push_back(LastNumbers(line, 1));
    else if (StartsWith(line, "ВСЕГО"))
      grand.push_back(LastNumbers(line, 4));
  }
  // These counts are asserted, not just expected, because the vectors are indexed below. A group
  // without assets still needs its footing and balance.
  ASSERT_EQ(footings.size(), 10u);
  ASSERT_EQ(balances.size(), 10u);
  ASSERT_EQ(grand.size(), 1u);
  std::vector<int64_t> sum(4, 0);
  std::size_t listed = 0, nonlinear = 0;
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    std::vector<int64_t> group(4, 0);
    for (const DbfRecord* a : s.AssetsOf(s.groups[g], "TAXGROUP")) {
      ++listed;
      nonlinear += a->Num("TAXMETHOD") == 2;
      const int64_t charge = TaxCharge(*a);
      EXPECT_EQ(Kop(a->Num("TAXSUMMA")), charge) << "asset " << a->Num("NUMBER");
      // The printed accumulated figure includes this month's charge. A cost of 1000.00 with 200.00
      // charged before and 27.00 now gives 227.00 accumulated and 773.00 left.
      const int64_t cost = Kop(a->Num("TAXCOST")), kredit = Kop(a->Num("TAXKREDIT")) + charge;
      const std::vector<int64_t> want = {cost, charge, kredit, cost - kredit};
      // Checked first because operator[] on the map would insert an empty vector for an absent
      // asset, and reading column k would run past its end.
      ASSERT_TRUE(details.count(a->Num("NUMBER"))) << a->Num("NUMBER");
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(Kop(details[a->Num("NUMBER")][k]), want[k]) << "asset " << a->Num("NUMBER") << " column " << k;
        group[k] += want[k];
      }
    }
    // Column 3 is the closing remainder and column 1 the charge, so their sum, used below, is the
    // opening balance: 773.00 + 27.00 = 800.00.
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(Kop(footings[g][k]), group[k]) << "group " << g + 1 << " column " << k;
      sum[k] += group[k];
    }
    // The group's balance at the start of the month: what the non-linear
    // method charges its rate on.
    EXPECT_EQ(Kop(balances[g][0]), group[3] + group[1]) << "group " << g + 1;
  }
  // Each asset must belong to a group in the dictionary, and the next check rules out detail lines
  // for unknown numbers.
  EXPECT_EQ(listed, s.assets.size());
  EXPECT_EQ(details.size(), listed);
  // Keeps the sample from losing the assets that exercise the non-linear branch.
  EXPECT_GE(nonlinear, 2u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(Kop(grand[0][k]), sum[k]) << "grand total column " << k;
}

TEST(TaxReports, TheDifferencesBetweenTheBooks) {
  InstalledReports inst;
  CalculateAll(inst);
  inst.answers.Add({key::kEnter});
  RAZNLPT1(inst.ctx());
  inst.answers.ExpectAllUsed();
  Sample s(inst.work(), inst.period(), "taxgroup.dic");
  const std::string printed = inst.Printed();
  if (getenv("SHOW_REPORT")) std::cerr << Cp866ToUtf8(printed);

  std::map<double, std::vector<double>> details;
  std::vector<double> total, accounting_ahead, tax_ahead;
  for (const std::string& line : PrintedLines(printed)) {
    double n = 0;
    if (IsDetail(line, &n))
      details[n] = LastNumbers(line, 5);
    else if (StartsWith(line, "Итого"))
      total = LastNumbers(line, 5);
    else if (line.find("(вычитаемые временные разницы)") != std::string::npos)
      accounting_ahead = LastNumbers(line, 1);
    else if (line.find("(налогооблагаемые временные разницы)") != std::string::npos)
      tax_ahead = LastNumbers(line, 1);
  }
  ASSERT_EQ(total.size(), 5u);
  ASSERT_EQ(accounting_ahead.size(), 1u);
  ASSERT_EQ(tax_ahead.size(), 1u);
  std::vector<int64_t> sum(5, 0);
  // A tax remainder above the accounting one counts as ahead, any other as behind. Remainders of
  // 700.00 and 773.00 add 73.00 to ahead.
  int64_t ahead = 0, behind = 0;
  std::size_t listed = 0;
  for (const DbfRecord& a : s.assets) {
    const double n = a.Num("NUMBER");
    // The accounting side is rebuilt from the month's entries: debits to the one account and
    // credits to the other, summed over the accounts in balans.dic.
    const double rec = s.Debited(n, s.debet_account), exp = s.Credited(n, s.kredit_account);
    const int64_t acc_rest = Kop(R2(a.Num("SALDO") + rec - exp)), acc_charge = Kop(R2(exp));
    // The stored charge is enough here, since the register test checks it against TaxCharge.
    const int64_t tax_charge = Kop(a.Num("TAXSUMMA"));
    const int64_t tax_rest = Kop(a.Num("TAXCOST")) - Kop(a.Num("TAXKREDIT")) - tax_charge;
    // Both figures must agree for an asset to be left out. With equal remainders but different
    // charges it is still listed, with a difference of 0.
    if (acc_rest == tax_rest && acc_charge == tax_charge) {
      EXPECT_FALSE(details.count(n)) << "asset " << n << " has no difference";
      continue;
    }
    ++listed;
    const std::vector<int64_t> want = {acc_rest, tax_rest, tax_rest - acc_rest, acc_charge, tax_charge};
    ASSERT_TRUE(details.count(n)) << "asset " << n;
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(Kop(details[n][k]), want[k]) << "asset " << n << " column " << k;
      sum[k] += want[k];
    }
    (want[2] > 0 ? ahead : behind) += std::llabs(want[2]);
  }
  EXPECT_EQ(details.size(), listed);
  EXPECT_GE(listed, 3u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(Kop(total[k]), sum[k]) << "column " << k;
  EXPECT_EQ(Kop(accounting_ahead[0]), ahead);
  EXPECT_EQ(Kop(tax_ahead[0]), behind);
  // Without a real difference in the sample, the two summary lines would be compared as zeros.
  EXPECT_GT(ahead + behind, 0);
}

TEST(TaxReports, WithoutTheTaxFieldsTheyPrintNothingAndSaySo) {
  // An older asset table: written from a structure without the tax fields.
  InstalledReports inst({}, [](const std::string& work) {
    // The structure table lists one field per record, so removing the records whose name starts
    // with TAX removes those fields from tables built from it.
    WorkAreas areas;
    WorkArea& str = areas.area(1);
    ASSERT_TRUE(str.Use(work + "/velt.str").ok());
    const int f = str.FieldIndex("FIELD_NAME");
    for (str.GoTop(); !str.Eof(); str.Skip(1))
      if (str.Get(f).str().rfind("TAX", 0) == 0) ASSERT_TRUE(str.Delete().ok());
    // Delete just marks a record; Pack is what drops the marked ones from the file.
    ASSERT_TRUE(str.Pack().ok());
    str.Close();
    // Period directories have names starting with a digit, such as 2026.12. Their asset tables
    // still have the tax fields and are removed.
    for (const auto& e : stdfs::directory_iterator(work))
      if (e.is_directory() && std::isdigit(static_cast<unsigned char>(e.path().filename().string()[0])))
        stdfs::remove(e.path() / "velt.dbf");
  });
  // Each report must take exactly one key, so neither gets as far as the print question.
  for (void (*report)(Context&) : {TAXLPT1, RAZNLPT1}) {
    inst.answers.Add({key::kEnter});  // the key the warning waits for
    report(inst.ctx());
    inst.answers.ExpectAllUsed();
  }
  EXPECT_EQ(inst.Printed(), "");
  EXPECT_TRUE(inst.errors.empty());
}

}  // namespace
}  // namespace velt::reports_test
