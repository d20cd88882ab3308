// The carry-over's faster ways (plain sums evaluated without the formula
// engine, each asset's record written once) against its general way (every
// formula through FORMULA, every value written as computed): F8 over the
// same month gives the same new asset table byte for byte, for the standard
// formulas and for sets that stress the order of writes, rounding between
// entries on one field, values too large for the one-write way, blanks and
// negative numbers, and a set that the faster ways do not take at all.
#include <fstream>
#include <iterator>

#include "month_fixture.h"
#include "periods/carry_over.h"

namespace velt::month_test {
namespace {

using Formulas = std::vector<std::tuple<std::string, double, double, std::string>>;

class CarryPathsTest : public MonthTest {
 protected:
  void SetUp() override {
    MonthTest::SetUp();
    // Beside the samples: blanks, negatives, tiny amounts and amounts past
    // what one write per asset takes (11 whole digits in N(14,2)).
    Append(Month("2026.12/velt.dbf"),
           {{{"NUMBER", Value::Int(9001)}},
            {{"NUMBER", Value::Int(9002)}, {"DEBET", Value::Num(-150.25, 2)}, {"KREDIT", Value::Num(-0.01, 2)},
             {"MONTHS", Value::Int(-3)}},
            {{"NUMBER", Value::Int(9003)}, {"DEBET", Value::Num(12345678901.23, 2)},
             {"KREDIT", Value::Num(11345678901.23, 2)}, {"ASUMMA", Value::Num(5, 2)}},
            {{"NUMBER", Value::Int(9004)}, {"DEBET", Value::Num(0.01, 2)}, {"KREDIT", Value::Num(0.005, 2)}}});
    std::vector<std::map<std::string, Value>> entries;
    auto entry = [&](double number, double d, double k, double s) {
      entries.push_back({{"NUMBER", Value::Int(static_cast<int64_t>(number))}, {"DEBET", Value::Int(static_cast<int64_t>(d))},
                         {"KREDIT", Value::Int(static_cast<int64_t>(k))}, {"SUMMA", Value::Num(s, 2)}});
    };
    const Table assets = ReadWhole(Month("2026.12/velt.dbf"));
    for (std::size_t r = 0; r < assets.rows.size(); ++r) {
      const double n = assets.Num(r, "NUMBER");
      entry(n, r % 2 ? 20 : 26, 2, 10.05 + static_cast<double>(r));
      if (r % 3 == 0) entry(n, 1, 8, 500);
      if (r % 4 == 0) entry(n, 2, 47, -12.34);
      if (r % 5 == 0) entry(n, 20, 2, 0.015);  // a second entry on the pair
    }
    entry(9003, 20, 2, 1.5);
    entry(424242, 20, 2, 1);  // an asset that does not exist
    Append(Month("2026.12/oborot.dbf"), entries);
  }
  void TearDown() override { stdfs::remove_all(dir.string() + ".start"); }

  // The new month's asset table after F8 to January, the faster ways
  // allowed or not, from the same start; `*once`: assets carried the
  // one-write way.
  std::string SwitchOnce(bool general_only, long* once) {
    for (const auto& e : stdfs::directory_iterator(dir)) stdfs::remove_all(e.path());
    for (const auto& e : stdfs::directory_iterator(dir.string() + ".start"))
      stdfs::copy(e.path(), dir / e.path().filename(), stdfs::copy_options::recursive);
    Copy c;
    c.ctx->State<CarryOverPaths>().general_only = general_only;
    c.ThenKeys({key::kF8});
    c.Then([] { return KeysToMonth(1, 2027); });
    c.Then([&c] {
      EXPECT_TRUE(ScreenHas(c, "Будем переводить на новый месяц?"_cp));
      return Keys{key::kEnter};
    });
    ThenPastTheCheck(c);
    c.Then([&c] {
      EXPECT_TRUE(RowHas(c, 0, "ЯHВАРЬ 2027г."_cp));
      return kLeave;
    });
    Run(c);
    *once = c.ctx->State<CarryOverPaths>().written_once;
    std::ifstream f(Month("2027.01/velt.dbf"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // Both ways, compared; returns the assets carried the one-write way.
  long ExpectSameBothWays() {
    const stdfs::path start = dir.string() + ".start";
    stdfs::remove_all(start);
    stdfs::copy(dir, start, stdfs::copy_options::recursive);
    long once = 0, general = 0;
    const std::string fast = SwitchOnce(false, &once);
    const std::string slow = SwitchOnce(true, &general);
    EXPECT_GT(fast.size(), 1000u);
    EXPECT_EQ(fast, slow);
    EXPECT_EQ(general, 0);
    return once;
  }
};

TEST_F(CarryPathsTest, TheStandardFormulas) {
  const long once = ExpectSameBothWays();
  // All but the asset whose amounts are too large are carried the fast way.
  EXPECT_EQ(once, static_cast<long>(ReadWhole(Month("2026.12/velt.dbf")).rows.size()) - 1);
}

TEST_F(CarryPathsTest, EntriesOnOneFieldRoundedBetweenThemAndNegativeResults) {
  SetFormulas(Formulas{{"KREDIT", 20, 2, "kredit+summa"},
                       {"KREDIT", 0, 0, "kredit+0.004"},
                       {"KREDIT", 0, 0, "kredit+.004"},
                       {"ASUMMA", 20, 2, "asumma+summa-0.005"},
                       {"ASUMMA", 26, 2, "summa-asumma-1000"},
                       {"DEBET", 1, 8, "debet+summa"},
                       {"DEBET", 2, 47, "debet-summa-summa"},
                       {"MONTHS", 0, 0, "months-100+1"},
                       {"NORMA", 0, 0, "norma+norma"},
                       {"SALDO", 0, 0, "debet-kredit"},
                       {"KREDIT", 0, 0, "saldo+kredit-saldo"}});
  EXPECT_GT(ExpectSameBothWays(), 0);
}

TEST_F(CarryPathsTest, ASetTheFasterWaysDoNotTake) {
  // One formula beyond a plain sum: every asset the general way, the plain
  // sums still evaluated without the engine.
  SetFormulas(Formulas{{"KREDIT", 20, 2, "kredit+summa"},
                       {"ASUMMA", 0, 0, "inr(debet*norma/12)/100"},
                       {"SALDO", 0, 0, "debet-kredit"}});
  EXPECT_EQ(ExpectSameBothWays(), 0);
}

}  // namespace
}  // namespace velt::month_test
