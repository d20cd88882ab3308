// The totals' single pass over the postings table against the general path:
// the turnover totalled by the table engine over an index on
// str(NUMBER)+str(DEBET)+str(KREDIT), then every shown asset's account pairs
// looked up, counterparts weighted by how often "balans.dic" lists them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "periods/summavelt.h"
#include "periods_fixture.h"

namespace velt::testing {
namespace {

void Must(const Status& s) { EXPECT_TRUE(s.ok()) << s.info().description; }

struct Pair {
  double debet, kredit, summa;
};

RegisterTotals Reference(PeriodFixture& f) {
  WorkAreas& areas = f.ctx().areas();
  const int saved = areas.current_number();
  WorkArea& t = areas.area(7);
  EXPECT_TRUE(t.Use("oborot.dbf").ok());
  const char* key = "str(NUMBER)+str(DEBET)+str(KREDIT)";
  EXPECT_TRUE(t.CreateIndex("ref.ntx", key, f.ctx().eval().KeyOf(key, 7)).ok());
  EXPECT_TRUE(t.OpenIndex("ref.ntx").ok());
  EXPECT_TRUE(t.SetOrder(1).ok());
  EXPECT_TRUE(t.Total("ref.dbf", {"SUMMA"}).ok());
  EXPECT_TRUE(t.Use("ref.dbf").ok());
  std::multimap<double, Pair> pairs;
  for (Must(t.GoTop()); !t.Eof(); Must(t.Skip(1)))
    pairs.insert({t.GetNum(0), {t.GetNum(1), t.GetNum(2), t.GetNum(3)}});
  EXPECT_TRUE(t.Use("balans.dic").ok());
  std::map<double, int> listed;
  for (Must(t.GoTop()); !t.Eof(); Must(t.Skip(1))) ++listed[t.GetNum(0)];
  t.Close();
  WorkArea& cfg = areas.area(9);
  const double asset = cfg.GetNum(0), wear = cfg.GetNum(1);

  RegisterTotals r;
  WorkArea& a = areas.area(1);
  for (Must(a.GoTop()); !a.Eof(); Must(a.Skip(1))) {
    auto [from, to] = pairs.equal_range(a.GetNum(0));
    for (auto it = from; it != to; ++it) {
      const Pair& p = it->second;
      if (p.debet == asset) r.receipts += p.summa * listed[p.kredit];
      if (p.kredit == asset) r.disposals += p.summa * listed[p.debet];
      if (p.kredit == wear) r.charged += p.summa * listed[p.debet];
      if (p.debet == wear) r.written_off += p.summa * listed[p.kredit];
    }
    r.opening += a.GetNum(3);
    r.wear_opening += a.GetNum(4);
  }
  r.closing = r.opening + r.receipts - r.disposals;
  r.wear_closing = r.wear_opening + r.charged - r.written_off;
  areas.Select(saved);
  return r;
}

int64_t Cents(double x) { return std::llround(x * 100); }

RegisterTotals ExpectSame(PeriodFixture& f) {
  const RegisterTotals want = Reference(f);
  RegisterTotals got;
  EXPECT_TRUE(ComputeTotals(f.ctx(), &got));
  EXPECT_EQ(Cents(got.receipts), Cents(want.receipts));
  EXPECT_EQ(Cents(got.disposals), Cents(want.disposals));
  EXPECT_EQ(Cents(got.charged), Cents(want.charged));
  EXPECT_EQ(Cents(got.written_off), Cents(want.written_off));
  EXPECT_EQ(got.opening, want.opening);  // the same sum in the same order
  EXPECT_EQ(got.wear_opening, want.wear_opening);
  EXPECT_EQ(Cents(got.closing), Cents(want.closing));
  EXPECT_EQ(Cents(got.wear_closing), Cents(want.wear_closing));
  return want;
}

// Postings written field by field: a blank amount, a deleted posting.
void AppendPosting(WorkArea& w, int number, int debet, int kredit, const char* summa_raw,
                   bool deleted) {
  ASSERT_TRUE(w.AppendBlank().ok());
  ASSERT_TRUE(w.Put(0, Value::Num(number, 6, 0)).ok());
  ASSERT_TRUE(w.Put(1, Value::Num(debet, 3, 0)).ok());
  ASSERT_TRUE(w.Put(2, Value::Num(kredit, 3, 0)).ok());
  if (summa_raw != nullptr) {
    ASSERT_TRUE(w.Put(3, Value::Num(std::atof(summa_raw), 14, 2)).ok());
  }
  if (deleted) {
    ASSERT_TRUE(w.Delete().ok());
  }
}

// Random registers and turnover over the accounts that count and some that
// do not: repeated pairs, negative and blank amounts, deleted postings (they
// count: the marks are deleted marks), numbers past the flat table of counts,
// a number shown 300 times, postings of numbers not in the register, an
// account listed twice, and a filter on the journal. The last register's
// turnover is long enough to be shared out among threads, its blank
// amounts read the general way between the blocks.
TEST(TotalsAgainstTheGeneralPath, RandomRegistersAndTheirEdges) {
  const int accounts[] = {1, 2, 8, 20, 26, 83, 99};
  for (unsigned seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    PeriodFixture f;
    std::vector<Asset> assets;
    for (int i = 0; i < 400; ++i) {
      const int number = i < 300 && seed == 2 ? 7 : static_cast<int>(rng() % 150) +
                                                        (rng() % 10 == 0 ? 900000 : 0);
      assets.push_back({number, 1 + static_cast<int>(rng() % 2),
                        static_cast<double>(rng() % 100000) / 100, (rng() % 5000) / 100.0, 10});
    }
    f.WriteAssets(assets);
    {
      WorkAreas& a = f.ctx().areas();
      WorkArea& w = a.area(8);
      ASSERT_TRUE(w.Use("balans.dic").ok());
      ASSERT_TRUE(w.AppendBlank().ok());
      ASSERT_TRUE(w.Put(0, Value::Num(83, 3, 0)).ok());  // listed twice
      ASSERT_TRUE(w.Use("oborot.dbf").ok());
      const int postings = seed == 5 ? 60000 : 2000;
      for (int i = 0; i < postings; ++i) {
        const int number = rng() % 20 == 0 ? 500 + static_cast<int>(rng() % 50)
                                            : assets[rng() % assets.size()].number;
        const int d = accounts[rng() % 7], k = accounts[rng() % 7];
        const std::string amount = std::to_string(static_cast<int>(rng() % 200000) - 20000) + "e-2";
        AppendPosting(w, number, d, k, rng() % 25 == 0 ? nullptr : amount.c_str(),
                      rng() % 10 == 0);
      }
      w.Close();
    }
    f.OpenAssets();
    const RegisterTotals all = ExpectSame(f);
    EXPECT_TRUE(all.receipts != 0 && all.disposals != 0 && all.charged != 0 && all.written_off != 0);
    WorkArea& a = f.ctx().areas().area(1);
    a.SetFilter([&a] { return a.GetNum(2) == 2; }, "SPECIES=2");
    ExpectSame(f);
  }
}

// A register long enough for its pass to be shared out among threads, in
// record order: the balances summed in the order of a walk to the last bit,
// with a few balances spelt so that only the general reading decides them.
TEST(TotalsAgainstTheGeneralPath, ALongRegisterInRecordOrder) {
  PeriodFixture f;
  std::vector<Asset> assets;
  for (int i = 0; i < 50000; ++i)
    assets.push_back({i + 1, 1 + i % 2, 1000 + (i % 997) * 0.37, (i % 311) * 0.13, 10});
  f.WriteAssets(assets);
  f.WritePostings({{1, 20, 2, 10.00}, {2, 1, 83, 5.00}, {49999, 2, 83, 7.25}});
  f.OpenAssets();
  WorkArea& a = f.ctx().areas().area(1);
  ASSERT_TRUE(a.SetOrder(0).ok());
  const int debet = a.FieldIndex("DEBET"), kredit = a.FieldIndex("KREDIT");
  for (uint32_t recno : {7u, 30000u, 30001u}) {
    ASSERT_TRUE(a.Goto(recno).ok());
    std::string text = "12.5";
    text.resize(static_cast<std::size_t>(a.Field(debet).width), ' ');  // left-aligned
    ASSERT_TRUE(a.PutRaw(debet, text).ok());
    ASSERT_TRUE(a.PutRaw(kredit, std::string(static_cast<std::size_t>(a.Field(kredit).width), ' ')).ok());
  }
  ASSERT_TRUE(a.Commit().ok());
  const RegisterTotals want = ExpectSame(f);
  EXPECT_NE(want.opening, 0);
}

// No turnover at all, and a register the filter hides entirely.
TEST(TotalsAgainstTheGeneralPath, EmptyTurnoverAndNothingShown) {
  PeriodFixture f;
  f.WriteAssets({{101, 1, 1000.00, 100.00, 10}, {102, 2, 2000.00, 300.00, 10}});
  f.OpenAssets();
  ExpectSame(f);
  f.WritePostings({{101, 1, 83, 10.00}, {102, 20, 2, 5.00}});
  WorkArea& a = f.ctx().areas().area(1);
  a.SetFilter([] { return false; }, ".F.");
  ExpectSame(f);
  RegisterTotals t;
  ASSERT_TRUE(ComputeTotals(f.ctx(), &t));
  EXPECT_EQ(t.receipts, 0);
  EXPECT_EQ(t.opening, 0);
}

}  // namespace
}  // namespace velt::testing
