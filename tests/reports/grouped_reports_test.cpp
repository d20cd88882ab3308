// The four grouped reports printed from the sample installation to a file,
// every amount compared with figures computed from the tables themselves.
#include "reports/grouped_reports.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/reports/installed_reports.h"
#include "tests/reports/report_figures.h"

namespace velt::reports_test {
namespace {

// Entries of the month: depreciation charged (two records of one pair add
// up), a receipt, a disposal with its write-off, a revaluation, an entry of
// the asset account with itself, and one against an account that is not in
// "balans.dic" (counted by no report).
const std::vector<Entry> kMonth = {
    {4004, 20, 2, 123333.33}, {4004, 20, 2, 0.01},   {1001, 25, 2, 18450},
    {5001, 23, 2, 41589.17},  {4011, 1, 8, 50000.5}, {4009, 47, 1, 542700},
    {4009, 2, 47, 403000.64}, {6001, 87, 2, 100},    {3001, 1, 1, 10},
    {2002, 1, 99, 777},       {7002, 44, 2, 705.004}};

struct ReportCase {
  const char* name;
  void (*run)(Context&);
  std::size_t amounts;  // amounts at the end of each detail and footing line
  // The printed amounts of one asset, in the template's order.
  std::function<std::vector<double>(const Sample&, const DbfRecord&)> expected;
};

const ReportCase kReports[] = {
    {"VELTLPT1", VELTLPT1, 4,
     [](const Sample& s, const DbfRecord& a) {
       double n = a.Num("NUMBER");
       double rec = s.Debited(n, s.debet_account), exp = s.Credited(n, s.kredit_account);
       return std::vector<double>{R2(a.Num("DEBET") + rec), exp, R2(a.Num("KREDIT") + exp),
                                  R2(a.Num("SALDO") + rec - exp)};
     }},
    {"OBORBLPT1", OBORBLPT1, 4,
     [](const Sample& s, const DbfRecord& a) {
       double n = a.Num("NUMBER");
       double rec = s.Debited(n, s.debet_account), exp = s.Credited(n, s.debet_account);
       return std::vector<double>{a.Num("DEBET"), R2(rec), R2(exp), R2(a.Num("DEBET") + rec - exp)};
     }},
    {"OBORALPT1", OBORALPT1, 4,
     [](const Sample& s, const DbfRecord& a) {
       double n = a.Num("NUMBER");
       double rec = s.Credited(n, s.kredit_account), exp = s.Debited(n, s.kredit_account);
       return std::vector<double>{a.Num("KREDIT"), R2(rec), R2(exp), R2(a.Num("KREDIT") + rec - exp)};
     }},
    {"OPISJLPT1", OPISJLPT1, 3,
     [](const Sample&, const DbfRecord& a) {
       double d = R2(a.Num("DEBET")), k = R2(a.Num("KREDIT"));
       return std::vector<double>{d, k, R2(d - k)};
     }},
};

TEST(GroupedReports, EveryAmountAgreesWithTheTables) {
  for (const ReportCase& rc : kReports) {
    for (int grouping : {1, 2}) {
      SCOPED_TRACE(std::string(rc.name) + (grouping == 1 ? " by division" : " by species"));
      InstalledReports inst(kMonth);
      const uint32_t current = 5;
      inst.ctx().areas().area(1).Goto(current);
      if (grouping == 2) inst.answers.Add({key::kDown});
      inst.answers.Add({key::kEnter, key::kEnter});  // the grouping, then Да
      rc.run(inst.ctx());
      inst.answers.ExpectAllUsed();
      EXPECT_TRUE(inst.errors.empty()) << inst.errors[0].description;

      Sample s(inst.work(), inst.period(), grouping == 1 ? "division.dic" : "species.dic");
      const std::string field = grouping == 1 ? "DIVISION" : "SPECIES";
      const std::string printed = inst.Printed();
      if (getenv("SHOW_REPORT")) std::cerr << Cp866ToUtf8(printed);
      std::map<double, std::vector<double>> details;
      std::vector<std::vector<double>> footings, grand;
      for (const std::string& line : PrintedLines(printed)) {
        double n = 0;
        if (IsDetail(line, &n))
          details[n] = LastNumbers(line, rc.amounts);
        else if (StartsWith(line, "Итого: "))
          footings.push_back(LastNumbers(line, rc.amounts));
        else if (StartsWith(line, "ВСЕГО"))
          grand.push_back(LastNumbers(line, rc.amounts));
      }
      ASSERT_EQ(footings.size(), s.groups.size());
      ASSERT_EQ(grand.size(), 1u);
      std::vector<double> sum(rc.amounts, 0.0);
      std::size_t listed = 0;
      for (std::size_t g = 0; g < s.groups.size(); ++g) {
        std::vector<double> group(rc.amounts, 0.0);
        for (const DbfRecord* a : s.AssetsOf(s.groups[g], field)) {
          ++listed;
          std::vector<double> want = rc.expected(s, *a);
          ASSERT_TRUE(details.count(a->Num("NUMBER"))) << a->Num("NUMBER");
          const std::vector<double>& got = details[a->Num("NUMBER")];
          for (std::size_t k = 0; k < rc.amounts; ++k) {
            EXPECT_NEAR(got[k], R2(want[k]), 0.001) << "asset " << a->Num("NUMBER") << " column " << k;
            group[k] += want[k];
          }
        }
        for (std::size_t k = 0; k < rc.amounts; ++k) {
          EXPECT_NEAR(footings[g][k], R2(group[k]), 0.001) << "group " << g << " column " << k;
          sum[k] += R2(group[k]);
        }
      }
      EXPECT_EQ(details.size(), listed);
      for (std::size_t k = 0; k < rc.amounts; ++k)
        EXPECT_NEAR(grand[0][k], R2(sum[k]), 0.001) << "grand total column " << k;
      // A form feed after every group footing and after the grand total.
      EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'),
                static_cast<long>(s.groups.size() + 1));
      // The journal is as it was; the scratch files are gone.
      EXPECT_EQ(inst.ctx().areas().current_number(), 1);
      EXPECT_EQ(inst.ctx().areas().area(1).RecNo(), current);
      for (int area : {2, 3, 4}) EXPECT_FALSE(inst.ctx().areas().area(area).used());
      EXPECT_FALSE(stdfs::exists(inst.work() + "/temp.dbf"));
      EXPECT_FALSE(stdfs::exists(inst.work() + "/temp.ntx"));
    }
  }
}

}  // namespace
}  // namespace velt::reports_test
