// The forecast against the program itself: its first month is what F4 over
// every asset and then F8 write, table to table; a straight-line asset runs
// down to the residual the formulas imply and no further; the real data is
// only read.
#include <map>

#include "month_fixture.h"
#include "tools/forecast/forecaster.h"

namespace velt::month_test {
namespace {

constexpr int kSamples = 32;

class ForecastTest : public MonthTest {
 protected:
  tools::ForecastResult Run(const std::string& work, int months, bool marked, const std::string& keep = {}) {
    tools::ForecastOptions o;
    o.work_dir = work;
    o.months = months;
    o.marked = marked;
    o.keep_dir = keep;
    tools::ForecastResult r = tools::Forecast(o);
    stdfs::current_path(dir);
    return r;
  }
  static Table WithoutMarks(Table t) {
    for (auto& row : t.rows) row[0] = "0";
    return t;
  }
};

TEST_F(ForecastTest, FirstMonthIsWhatF4ThenF8Write) {
  // The forecast runs on a copy made before the program touches anything.
  const stdfs::path copy = dir.string() + ".copy";
  stdfs::remove_all(copy);
  stdfs::copy(dir, copy, stdfs::copy_options::recursive);
  const Table copy_assets = ReadWhole((copy / "2026.12/velt.dbf").string());

  // The program: every asset marked with Space, F4, then F8 to January.
  Copy c;
  Keys mark;
  for (int i = 0; i < kSamples; ++i) {
    mark.push_back(key::kSpace);
    mark.push_back(key::kDown);
  }
  c.ThenKeys(mark);
  c.Then([&] {
    EXPECT_EQ(c.ctx->vars().Find("MARK")->num(), kSamples);
    return Keys{key::kF4};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Сделать pачет?"_cp));
    return Keys{key::kEnter};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, std::string("Расчет выполнен: "_cp) + std::to_string(kSamples) +
                                 std::string(" карточек, "_cp)))
        << c.screen->ScreenUtf8();
    return Keys{key::kSpace};
  });
  c.ThenKeys({key::kF8});
  c.Then([] { return KeysToMonth(1, 2027); });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Будем переводить на новый месяц?"_cp));
    return Keys{key::kEnter};
  });
  ThenPastTheCheck(c);
  c.Then([&] {
    EXPECT_TRUE(RowHas(c, 0, "ЯHВАРЬ 2027г."_cp));
    return kLeave;
  });
  MonthTest::Run(c);

  const std::string keep = dir.string() + ".keep";
  tools::ForecastResult r = Run(copy.string(), 1, false, keep);
  ASSERT_TRUE(r.ok) << r.failure;
  // The carried asset table, record for record and field for field.
  EXPECT_EQ(WithoutMarks(ReadWhole(keep + "/2026.12/velt.dbf")), WithoutMarks(ReadWhole(Month("2027.01/velt.dbf"))));
  // The month's postings per account pair, against the turnover F4 wrote.
  const Table turnover = ReadWhole(Month("2026.12/oborot.dbf"));
  std::map<std::pair<double, double>, double> want;
  for (std::size_t i = 0; i < turnover.rows.size(); ++i)
    if (turnover.rows[i][0] == "0") want[{turnover.Num(i, "DEBET"), turnover.Num(i, "KREDIT")}] += turnover.Num(i, "SUMMA");
  std::map<std::pair<double, double>, double> got;
  for (const auto& p : r.pairs) {
    EXPECT_EQ(p.period, "2026.12");
    got[{p.debet, p.kredit}] += p.total;
  }
  ASSERT_FALSE(got.empty());
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [k, v] : want) EXPECT_NEAR(got[k], v, 0.005) << k.first << "/" << k.second;
  EXPECT_EQ(r.assets.size(), static_cast<std::size_t>(kSamples));
  // The real data of the copy was only read.
  EXPECT_EQ(ReadWhole((copy / "2026.12/velt.dbf").string()), copy_assets);
  EXPECT_FALSE(stdfs::exists(copy / "2027.01"));
  stdfs::remove_all(copy);
  stdfs::remove_all(keep);
}

// Cost 1000.00, 955.00 written off, 12 % a year: 10.00 a month until the
// last 5.00, then nothing. Only the marked asset is forecast.
TEST_F(ForecastTest, StraightLineAssetEndsAtItsResidualNeverBelowZero) {
  Append(Month("2026.12/velt.dbf"),
         {{{"NUMBER", Value::Int(9901)}, {"NAME", Value::Char("Test")}, {"DIVISION", Value::Int(1)},
           {"SPECIES", Value::Int(1)}, {"IN_SERVICE", Value::Bool(true)}, {"NORMA", Value::Num(12, 2)}, {"DEBET", Value::Num(1000, 2)},
           {"KREDIT", Value::Num(955, 2)}, {"SALDO", Value::Num(45, 2)}, {"MONTHS", Value::Int(20)}}});
  WithTable(Month("2026.12/velt.dbf"), [](WorkArea& a) {
    a.GoBottom();
    ASSERT_TRUE(a.Delete().ok());  // the journal's mark
  });
  const Table before = ReadWhole(Month("2026.12/velt.dbf"));
  tools::ForecastResult r = Run(dir.string(), 12, /*marked=*/true);
  ASSERT_TRUE(r.ok) << r.failure;
  ASSERT_EQ(r.assets.size(), 12u);
  const double residual[] = {35, 25, 15, 5, 0, 0, 0, 0, 0, 0, 0, 0};
  const double charge[] = {10, 10, 10, 10, 5, 0, 0, 0, 0, 0, 0, 0};
  for (int m = 0; m < 12; ++m) {
    SCOPED_TRACE(m);
    const auto& a = r.assets[static_cast<std::size_t>(m)];
    EXPECT_EQ(a.number, 9901);
    EXPECT_NEAR(a.residual, residual[m], 0.001);
    EXPECT_NEAR(a.charge, charge[m], 0.001);
    EXPECT_NEAR(a.accumulated + a.residual, 1000, 0.001);
  }
  EXPECT_EQ(r.assets.front().period, "2026.12");
  EXPECT_EQ(r.assets.back().period, "2027.11");
  EXPECT_EQ(ReadWhole(Month("2026.12/velt.dbf")), before);
}

TEST_F(ForecastTest, NothingMarkedIsSaid) {
  tools::ForecastResult r = Run(dir.string(), 3, /*marked=*/true);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.failure.find("не отмечено ни одного объекта"), std::string::npos) << r.failure;
}

}  // namespace
}  // namespace velt::month_test
