// The turnover the carry-over reads: per asset and named pair, the postings'
// sum in table order, whatever order the postings and the lookups come in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "periods/turnover_totals.h"
#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"

namespace velt {
namespace {

namespace stdfs = std::filesystem;

struct Posting {
  double number, debet, kredit, summa;
};

class TurnoverTotalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = std::make_unique<Context>(std::make_unique<HeadlessBackend>());
    std::string templ = (stdfs::temp_directory_path() / "velt_turnover_XXXXXX").string();
    dir = mkdtemp(templ.data());
    ctx->areas().set_working_dir(dir);
  }
  void TearDown() override {
    ctx.reset();
    stdfs::remove_all(dir);
  }
  // The postings in a table with accounts of one decimal, read into `t`.
  void Read(const std::vector<Posting>& postings, TurnoverTotals& t) {
    WorkAreas& areas = ctx->areas();
    ASSERT_TRUE(areas
                    .Create("oborot.dbf", {{"NUMBER", FieldType::kNumeric, 8, 1},
                                           {"DEBET", FieldType::kNumeric, 5, 1},
                                           {"KREDIT", FieldType::kNumeric, 5, 1},
                                           {"SUMMA", FieldType::kNumeric, 20, 6}})
                    .ok());
    WorkArea& ob = areas.area(2);
    ASSERT_TRUE(ob.Use("oborot.dbf").ok());
    for (const Posting& p : postings) {
      ASSERT_TRUE(ob.AppendBlank().ok());
      ASSERT_TRUE(ob.Put(0, Value::Num(p.number, 8, 1)).ok());
      ASSERT_TRUE(ob.Put(1, Value::Num(p.debet, 5, 1)).ok());
      ASSERT_TRUE(ob.Put(2, Value::Num(p.kredit, 5, 1)).ok());
      ASSERT_TRUE(ob.Put(3, Value::Num(p.summa, 20, 6)).ok());
    }
    ASSERT_TRUE(t.Read(*ctx, ob, 0, 1, 2, 3, 1));
    ob.Close();
  }
  std::unique_ptr<Context> ctx;
  std::string dir;
};

TEST_F(TurnoverTotalsTest, SumsEachAssetsPairInTableOrder) {
  TurnoverTotals t;
  const int p20 = t.AddPair(20, 2), p1 = t.AddPair(1, 8);
  EXPECT_EQ(t.AddPair(20, 2), p20);
  // 0.1 + 0.2 + 0.3 in this order is not 0.3 + 0.2 + 0.1: the table's order
  // must hold within an asset's pair, whichever postings lie between.
  Read({{7, 20, 2, 0.1},
        {3, 20, 2, 5},
        {7, 44, 2, 1000},  // a pair no formula names
        {7, 1, 8, 2.5},
        {7, 20, 2, 0.2},
        {-0.0, 20, 2, -0.0},
        {2.5, 20, 2, 4},
        {7, 20, 2, 0.3}},
       t);
  struct Case {
    double number;
    int pair;
    bool found;
    double sum;
  };
  const double in_order = 0.0 + 0.1 + 0.2 + 0.3;
  // Asked in rising order, then out of it, then again.
  const Case cases[] = {{0, p20, true, 0},   {2.5, p20, true, 4},      {3, p20, true, 5},
                        {3, p1, false, 0},   {5, p20, false, 0},       {7, p20, true, in_order},
                        {7, p1, true, 2.5},  {8, p20, false, 0},       {3, p20, true, 5},
                        {-1, p20, false, 0}, {7, p20, true, in_order}, {2.5, p1, false, 0}};
  for (const Case& c : cases) {
    double s = -1;
    EXPECT_EQ(t.Sum(t.Of(c.number), c.pair, &s), c.found) << c.number << " pair " << c.pair;
    if (c.found) {
      EXPECT_EQ(s, c.sum) << c.number;
      EXPECT_FALSE(std::signbit(s)) << c.number;  // a sum started from 0
    }
  }
}

// Many assets, each with postings far apart in the table, found in any
// order.
TEST_F(TurnoverTotalsTest, FindsEveryAssetOfALargeTable) {
  TurnoverTotals t;
  const int pair = t.AddPair(26, 2);
  std::vector<Posting> postings;
  for (int round = 0; round < 3; ++round)
    for (int i = 1; i <= 500; ++i) postings.push_back({(i * 37) % 500 + 1.0, 26, 2, i + round * 0.5});
  Read(postings, t);
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 1; i <= 500; ++i) {
      const int number = pass == 0 ? i : 501 - i;
      double expect = 0;
      for (const Posting& p : postings)
        if (p.number == number) expect += p.summa;
      double s = 0;
      ASSERT_TRUE(t.Sum(t.Of(number), pair, &s)) << number;
      EXPECT_EQ(s, expect) << number;
    }
}

}  // namespace
}  // namespace velt
