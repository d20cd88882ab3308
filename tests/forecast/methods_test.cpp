// Every depreciation method of the standard computation table over an
// asset's whole life, through the forecast (the program's own F4 and month
// switch, six Januaries crossed), against each month's charge worked out
// here in whole kopecks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "month_fixture.h"
#include "tools/forecast/forecaster.h"

namespace velt::month_test {
namespace {

constexpr int kMonths = 75;  // December 2026 to February 2033

// a / b rounded half away from zero, for a >= 0 and b > 0.
int64_t Div(int64_t a, int64_t b) { return (2 * a + b) / (2 * b); }

struct Asset {
  int number;
  int method;
  int64_t debet, liq;  // kopecks
  double norma;        // % a year (method 1)
  int life;            // months
  double coef;         // method 3
  double output, outputall;
  int64_t yearsaldo;   // kopecks, at the start of the forecast
};

// The months' charges of one asset, first charged in the first month
// (MONTHS 1 then). The reporting year begins with each January: the first
// month is a December.
std::vector<int64_t> Expected(const Asset& a) {
  std::vector<int64_t> out;
  int64_t kredit = 0, yearsaldo = a.yearsaldo;
  const int64_t base = a.debet - a.liq;
  for (int m = 0; m < kMonths; ++m) {
    const int months = m + 1;
    if (m > 0 && m % 12 == 1) yearsaldo = a.debet - kredit;  // the switch into January
    const int64_t rest = a.debet - kredit - a.liq;
    int64_t am = 0;
    switch (a.method) {
      case 1:
        am = Div(std::llround(a.norma * 100) * a.debet, 120000);
        break;
      case 2:
        am = months >= a.life ? rest : Div(base, a.life);
        break;
      case 3:
        am = Div(yearsaldo * std::llround(a.coef * 100), static_cast<int64_t>(a.life) * 100);
        break;
      case 4: {
        const int64_t n = a.life / 12, y = (months - 1) / 12 + 1;
        am = months >= a.life ? rest : Div(base * (n - y + 1) * 2, n * (n + 1) * 12);
        break;
      }
      case 5:
        am = Div(base * std::llround(a.output * 1000), std::llround(a.outputall * 1000));
        break;
    }
    am = rest <= 0 || am <= 0 ? 0 : std::min(am, rest);
    out.push_back(am);
    kredit += am;
  }
  return out;
}

class MethodsTest : public MonthTest {};

TEST_F(MethodsTest, EachMethodOverTheWholeLife) {
  const std::vector<Asset> assets = {
      // 1 583.33 a month (19 % of 100 000.00), the last 598.98 down to 1 234.56.
      {9801, 1, 10000000, 123456, 19.00, 0, 0, 0, 0, 0},
      // 240 000.00 over 61 months: 3 934.43, the last month what is left.
      {9802, 2, 25000000, 1000000, 0, 61, 0, 0, 0, 0},
      // Twice the straight rate on the residual at the year's start; the
      // liquidation value stops it in the sixth year.
      {9803, 3, 30000000, 2000000, 0, 60, 2.00, 0, 0, 30000000},
      // Six years of digits (21), 99 000.00: 39 285.71 x (7 - y) a month.
      {9804, 4, 10000000, 100000, 0, 72, 0, 0, 0, 0},
      // 16 of 1 000 a month: 752.00, the last month what is left.
      {9805, 5, 4700003, 0, 0, 0, 0, 16.000, 1000.000, 0},
  };
  for (const Asset& a : assets) {
    Append(Month("2026.12/velt.dbf"),
           {{{"NUMBER", Value::Int(a.number)}, {"NAME", Value::Char("Method")},
             {"DIVISION", Value::Int(1)}, {"SPECIES", Value::Int(4)},
             {"IN_SERVICE", Value::Bool(true)}, {"MONTHS", Value::Int(1)},
             {"METHOD", Value::Int(a.method)}, {"NORMA", Value::Num(a.norma, 2)},
             {"DEBET", Value::Num(a.debet / 100.0, 2)}, {"KREDIT", Value::Num(0, 2)},
             {"SALDO", Value::Num(a.debet / 100.0, 2)}, {"LIFE", Value::Int(a.life)},
             {"LIQVALUE", Value::Num(a.liq / 100.0, 2)}, {"COEF", Value::Num(a.coef, 2)},
             {"OUTPUT", Value::Num(a.output, 3)}, {"OUTPUTALL", Value::Num(a.outputall, 3)},
             {"YEARSALDO", Value::Num(a.yearsaldo / 100.0, 2)}}});
    WithTable(Month("2026.12/velt.dbf"), [](WorkArea& t) {
      t.GoBottom();
      ASSERT_TRUE(t.Delete().ok());  // the journal's mark
    });
  }
  tools::ForecastOptions o;
  o.work_dir = dir.string();
  o.months = kMonths;
  o.marked = true;
  tools::ForecastResult r = tools::Forecast(o);
  stdfs::current_path(dir);
  ASSERT_TRUE(r.ok) << r.failure;

  std::map<int, std::vector<const tools::AssetMonth*>> by_asset;
  for (const auto& m : r.assets) by_asset[static_cast<int>(m.number)].push_back(&m);
  for (const Asset& a : assets) {
    SCOPED_TRACE(a.number);
    const std::vector<int64_t> want = Expected(a);
    const auto& got = by_asset[a.number];
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kMonths));
    int64_t sum = 0, months_charged = 0;
    for (int m = 0; m < kMonths; ++m) {
      SCOPED_TRACE(got[static_cast<std::size_t>(m)]->period);
      EXPECT_EQ(std::llround(got[static_cast<std::size_t>(m)]->charge * 100), want[static_cast<std::size_t>(m)]);
      sum += want[static_cast<std::size_t>(m)];
      months_charged += want[static_cast<std::size_t>(m)] > 0;
    }
    EXPECT_GE(months_charged, 60) << "a life of at least 60 months";
    if (a.method == 3) {
      EXPECT_LE(sum, a.debet - a.liq);
      EXPECT_EQ(want.back(), 0) << "stopped at the liquidation value";
    } else {
      EXPECT_EQ(sum, a.debet - a.liq);
    }
    // What the forecast accumulated is what it charged.
    EXPECT_EQ(std::llround(got.back()->accumulated * 100), sum);
  }
}

}  // namespace
}  // namespace velt::month_test
