// The tax book of the standard installation month by month: F4 stores the
// month's tax charge in TAXSUMMA, the month switch adds it to TAXKREDIT and
// clears it; against each month worked out here in whole kopecks.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/period.h"
#include "month_fixture.h"
#include "periods/carry_over.h"
#include "periods/month_switch.h"
#include "periods/raschet.h"
#include "tools/import/program_session.h"

namespace velt::month_test {
namespace {

constexpr int kMonths = 43;  // December 2026 to June 2030

// a / b rounded half away from zero, for a >= 0 and b > 0.
int64_t Div(int64_t a, int64_t b) { return (2 * a + b) / (2 * b); }

struct TaxAsset {
  int number;
  int method;  // 1 linear, 2 non-linear
  int group, life;
  int64_t cost;  // kopecks
  bool in_service;
};

// Rates of the non-linear method, tenths of a percent a month, by group.
constexpr int64_t kRate[] = {0, 143, 88, 56, 38, 27, 18, 13, 10, 8, 7};

struct TaxMonth {
  int64_t summa, kredit;  // after F4; after the switch
};

std::vector<TaxMonth> Expected(const TaxAsset& a) {
  std::vector<TaxMonth> out;
  int64_t kredit = 0;
  for (int m = 0; m < kMonths; ++m) {
    const int months = m + 1;
    const int64_t rest = a.cost - kredit;
    int64_t am = a.method == 2 ? Div(rest * kRate[a.group], 1000)
                 : months >= a.life ? rest
                                    : Div(a.cost, a.life);
    if (!a.in_service || rest <= 0 || am <= 0) am = 0;
    am = std::min(am, rest);
    kredit += am;
    out.push_back({am, kredit});
  }
  return out;
}

class TaxBookTest : public MonthTest {};

TEST_F(TaxBookTest, LinearAndNonLinearMonthByMonth) {
  const std::vector<TaxAsset> assets = {
      // 100 000.00 over 41 months: 2 439.02, the last month 2 439.20.
      {9701, 1, 3, 41, 10000000, true},
      // 5.6 % a month of what is left.
      {9702, 2, 3, 48, 5000000, true},
      // On conservation: nothing.
      {9703, 1, 3, 41, 10000000, false},
  };
  for (const TaxAsset& a : assets)
    Append(Month("2026.12/velt.dbf"),
           {{{"NUMBER", Value::Int(a.number)}, {"SPECIES", Value::Int(4)},
             {"IN_SERVICE", Value::Bool(a.in_service)}, {"MONTHS", Value::Int(1)},
             {"DEBET", Value::Num(a.cost / 100.0, 2)}, {"NORMA", Value::Num(10, 2)},
             {"TAXGROUP", Value::Int(a.group)}, {"TAXLIFE", Value::Int(a.life)},
             {"TAXMETHOD", Value::Int(a.method)}, {"TAXCOST", Value::Num(a.cost / 100.0, 2)},
             {"TAXKREDIT", Value::Num(0, 2)}, {"TAXSUMMA", Value::Num(0, 2)}}});

  std::vector<std::vector<TaxMonth>> got(assets.size());
  {
    tools::ProgramSession session(dir.string(), /*open_tables=*/true);
    Context& ctx = session.ctx();
    WorkAreas& areas = ctx.areas();
    // The journal's marks on the three new assets, the last records.
    WorkArea& a = areas.area(1);
    a.SetOrder(0);
    const uint32_t first = a.RecCount() - static_cast<uint32_t>(assets.size()) + 1;
    for (uint32_t r = first; r <= a.RecCount(); ++r) {
      ASSERT_TRUE(a.Goto(r).ok());
      ASSERT_TRUE(a.Delete().ok());
    }
    ctx.vars().Assign("MARK", Value::Int(static_cast<long>(assets.size())));
    Date date = Date::FromYmd(2026, 12, 1);
    auto read = [&](const char* field, std::size_t i) {
      WorkArea& t = areas.area(1);
      EXPECT_TRUE(t.Goto(first + static_cast<uint32_t>(i)).ok());
      return std::llround(t.GetNum(t.FieldIndex(field)) * 100);
    };
    for (int m = 0; m < kMonths; ++m) {
      areas.Select(1);
      ASSERT_TRUE(areas.area(1).GoTop().ok());
      ASSERT_TRUE(RunCalculation(ctx));
      std::vector<int64_t> summa;
      for (std::size_t i = 0; i < assets.size(); ++i) summa.push_back(read("TAXSUMMA", i));
      areas.area(1).Close();
      ASSERT_TRUE(CarryOver(ctx).ok);
      for (std::size_t i = 0; i < assets.size(); ++i) {
        got[i].push_back({summa[i], read("TAXKREDIT", i)});
        EXPECT_EQ(read("TAXSUMMA", i), 0) << "cleared at the switch";
      }
      date = Date::FromYmd(date.month() == 12 ? date.year() + 1 : date.year(), date.month() % 12 + 1, 1);
      ASSERT_TRUE(StoreWorkingDate(ctx, date));
      stdfs::remove(session.period_dir() + "/oborot.ntx");
      areas.Select(1);
      CREATENTX(ctx, false);
    }
    EXPECT_EQ(session.waits(), 0) << session.ScreenText();
  }
  stdfs::current_path(dir);

  for (std::size_t i = 0; i < assets.size(); ++i) {
    SCOPED_TRACE(assets[i].number);
    const std::vector<TaxMonth> want = Expected(assets[i]);
    ASSERT_EQ(got[i].size(), want.size());
    for (int m = 0; m < kMonths; ++m) {
      SCOPED_TRACE(m);
      EXPECT_EQ(got[i][static_cast<std::size_t>(m)].summa, want[static_cast<std::size_t>(m)].summa);
      EXPECT_EQ(got[i][static_cast<std::size_t>(m)].kredit, want[static_cast<std::size_t>(m)].kredit);
    }
  }
  // The linear asset's charges add up to its tax cost, in its 41st month.
  EXPECT_EQ(got[0][40].kredit, assets[0].cost);
  EXPECT_EQ(got[0][39].kredit, 40 * Div(assets[0].cost, 41));
  EXPECT_GT(got[1].back().summa, 0);
  EXPECT_EQ(got[2].back().kredit, 0);
}

}  // namespace
}  // namespace velt::month_test
