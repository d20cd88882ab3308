#include <gtest/gtest.h>

#include "periods/raschet.h"
#include "periods_fixture.h"
#include "runtime/console/key_codes.h"

namespace velt::testing {
namespace {

// Straight-line depreciation: norm x cost / 1200, rounded to kopecks.
const Formula kDepreciation{"", 0, 0, "inr(debet * norma / 12) / 100"};

class CalculationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The values are number, species, cost, wear and norm. For 101, 120000 * 10 / 12 = 100000, and
    // dividing by 100 after the rounding gives 1000.00. A test that needs other assets writes them
    // again before opening the table, which replaces these.
    f.WriteAssets({{101, 1, 120000.00, 0, 10},    // 1000.00 a month
                   {102, 2, 35999.99, 0, 12.5},   // 374.999... -> 375.00
                   {103, 1, 5000.00, 0, 7}});     //  29.166... ->  29.17
  }
  PeriodFixture f;
};

TEST_F(CalculationTest, OnlyTheCurrentAssetWithoutMarks) {
  f.WriteFormulas({kDepreciation});
  f.OpenAssets();
  f.GoToAsset(102);
  ASSERT_TRUE(RunCalculation(f.ctx()));
  // The formula's own accounts are 0, so the pair comes from the species dictionary: species 2
  // gives 26 and 2.
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{{102, 26, 2, 375.00}}));
  // The asset stays current.
  EXPECT_EQ(f.ctx().areas().area(1).GetNum(0), 102);
}

TEST_F(CalculationTest, EveryMarkedAssetAndNoOther) {
  f.WriteFormulas({kDepreciation});
  // 102 is not marked, so its old 11.11 must survive; a run over it would have put 375.00 there.
  f.WritePostings({{102, 26, 2, 11.11}});
  f.OpenAssets({101, 103});
  ASSERT_TRUE(RunCalculation(f.ctx()));
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{
                              {101, 20, 2, 1000.00}, {102, 26, 2, 11.11}, {103, 20, 2, 29.17}}));
}

TEST_F(CalculationTest, EachAssetPostsToTheAccountsOfItsOwnSpecies) {
  // Species 1, 2, 1 in turn: the accounts found for one asset's species are
  // not those of the next.
  f.WriteFormulas({{"", 44, 2, "1"}, kDepreciation});
  f.OpenAssets({101, 102, 103});
  ASSERT_TRUE(RunCalculation(f.ctx()));
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{{101, 20, 2, 1000.00},
                                                {101, 44, 2, 1},
                                                {102, 26, 2, 375.00},
                                                {102, 44, 2, 1},
                                                {103, 20, 2, 29.17},
                                                {103, 44, 2, 1}}));
}

TEST_F(CalculationTest, RunningTwiceReplacesAmounts) {
  f.WriteFormulas({kDepreciation, {"", 44, 2, "10"}});
  f.OpenAssets({101, 102, 103});
  ASSERT_TRUE(RunCalculation(f.ctx()));
  auto first = f.Postings();
  ASSERT_TRUE(RunCalculation(f.ctx()));
  EXPECT_EQ(f.Postings(), first);
  // Three assets times two formulas; the count also keeps two empty lists from passing as equal.
  EXPECT_EQ(first.size(), 6u);
}

TEST_F(CalculationTest, ZeroRemovesTheEntryAndNamedFormulasAreSkipped) {
  // Both formulas aim at 20 and 2, so if the named one were posted the entry would hold 999
  // instead of disappearing.
  f.WriteFormulas({{"", 20, 2, "0"}, {"ASUMMA", 20, 2, "999"}});
  f.WritePostings({{101, 20, 2, 5.00}, {101, 26, 2, 7.00}});
  f.OpenAssets();
  f.GoToAsset(101);
  ASSERT_TRUE(RunCalculation(f.ctx()));
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{{101, 26, 2, 7.00}}));
}

// "=FIELD" sets the asset's field in its place among the postings: rounded
// to the field's decimals, read by the formulas after it; a name that is no
// numeric field of the asset table is skipped, and nothing is posted for it.
TEST_F(CalculationTest, AnEqualsNameSetsTheAssetsField) {
  f.WriteFormulas({{"=X", 0, 0, "debet * norma / 1200"},
                   {"", 44, 2, "x + 1"},
                   {"=NOSUCH", 0, 0, "1"},
                   {"=", 0, 0, "2"}});
  f.OpenAssets({101, 102});
  ASSERT_TRUE(RunCalculation(f.ctx()));
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{{101, 44, 2, 1001.00}, {102, 44, 2, 376.00}}));
  WorkArea& a = f.ctx().areas().area(1);
  const int x = a.FieldIndex("X");
  std::vector<double> got;
  for (a.GoTop(); !a.Eof(); a.Skip(1)) got.push_back(a.GetNum(x));
  EXPECT_EQ(got, (std::vector<double>{1000.00, 375.00, 0}));  // 103 is not marked
}

TEST_F(CalculationTest, LaterValueOfTheSamePairWins) {
  // Both entries take the dictionary's pair: 0 then 5 keeps 5, 5 then 0 removes it.
  f.WriteFormulas({{"", 0, 0, "0"}, {"", 0, 0, "5"}, {"", 44, 2, "3"}, {"", 44, 2, "0"}});
  f.OpenAssets();
  f.GoToAsset(101);
  ASSERT_TRUE(RunCalculation(f.ctx()));
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{{101, 20, 2, 5.00}}));
}

TEST_F(CalculationTest, FormulaErrorStopsTheRunKeepingWhatWasWritten) {
  // The last value is x: sqrt(4) posts 2 for 101 and sqrt(-1) fails for 102, so 103 is not reached
  // although it is marked.
  f.WriteAssets({{101, 1, 1200, 0, 10, 4}, {102, 1, 1200, 0, 10, -1}, {103, 1, 1200, 0, 10, 9}});
  f.WriteFormulas({{"", 44, 2, "1"}, {"", 45, 2, "sqrt(x)"}, {"", 46, 2, "3"}});
  f.OpenAssets({101, 102, 103});
  // The run returns true even after a formula error, so the failure has to be read from
  // TOKENERROR.
  ASSERT_TRUE(RunCalculation(f.ctx()));
  const Value* err = f.ctx().vars().Find("TOKENERROR");
  ASSERT_TRUE(err && err->is_bool());
  EXPECT_TRUE(err->log());
  EXPECT_EQ(f.errors.reports.size(), 1u);
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{
                              {101, 44, 2, 1}, {101, 45, 2, 2}, {101, 46, 2, 3}, {102, 44, 2, 1}}));
}

// A result too wide for SUMMA is reported and nothing of it is written (before,
// the posting was appended with a blank amount and the program ended); the
// asset's remaining formulas are left and the run goes on with the next one.
TEST_F(CalculationTest, AResultTooWideForTheAmountIsReportedAndWritesNothing) {
  // SUMMA is 14 wide with 2 decimals. A cost of 1000 gives 1000000000000.00, which is 16
  // characters; costs 1 and 3 give 1000000.00 and 9000000.00, which fit.
  f.WriteAssets({{101, 1, 1, 0, 10}, {102, 1, 1000, 0, 10}, {103, 1, 3, 0, 10}});
  f.WriteFormulas({{"", 44, 2, "debet * debet * 1000000"}, {"", 45, 2, "7"}});
  f.OpenAssets({101, 102, 103});
  std::vector<ErrorInfo> raised;
  f.ctx().set_error_handler([&raised](Context&, const ErrorInfo& e) {
    raised.push_back(e);
    return ErrorResult{};
  });
  ASSERT_TRUE(RunCalculation(f.ctx()));
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].gen_code, gen::kDataWidth);
  EXPECT_TRUE(raised[0].can_default);
  EXPECT_NE(raised[0].description.find("102"), std::string::npos);
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{
                              {101, 44, 2, 1e6}, {101, 45, 2, 7}, {103, 44, 2, 9e6}, {103, 45, 2, 7}}));
}

TEST_F(CalculationTest, UnknownSpeciesPostsUnderAccountZero) {
  // The species dictionary holds only 1 and 2, so nothing replaces the formula's zero accounts;
  // the amount is still 1200 * 10 / 12 / 100 = 10.00.
  f.WriteAssets({{201, 9, 1200, 0, 10}});
  f.WriteFormulas({kDepreciation});
  f.OpenAssets();
  ASSERT_TRUE(RunCalculation(f.ctx()));
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{{201, 0, 0, 10.00}}));
}

// A fault of another file than the postings' (the dictionary gone) is told
// and given up as before: the postings are still written, under account 0.
TEST_F(CalculationTest, AMissingDictionaryIsToldAndThePostingsAreStillWritten) {
  f.WriteFormulas({kDepreciation});
  std::filesystem::remove(f.dir() / "species.dic");
  std::filesystem::remove(f.dir() / "species.ntx");
  f.OpenAssets();
  f.GoToAsset(101);
  std::vector<int> raised;
  f.ctx().set_error_handler([&](Context&, const ErrorInfo& e) {
    raised.push_back(e.gen_code);
    return ErrorResult{};
  });
  std::string not_written = "?";
  ASSERT_TRUE(RunCalculation(f.ctx(), &not_written));
  EXPECT_EQ(raised, std::vector<int>{gen::kOpen});
  EXPECT_EQ(not_written, "");
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{{101, 0, 0, 1000.00}}));
}

TEST_F(CalculationTest, EmptyComputationTableDoesNothing) {
  f.WriteFormulas({});
  f.WritePostings({{101, 20, 2, 5.00}});
  f.OpenAssets();
  EXPECT_FALSE(RunCalculation(f.ctx()));
  EXPECT_EQ(f.Postings().size(), 1u);
}

TEST_F(CalculationTest, DeclinedQuestionLeavesEverythingAlone) {
  f.WriteFormulas({kDepreciation});
  f.OpenAssets();
  // The full 25 by 80 screen is kept from before the question, to show that declining puts it
  // back.
  std::string before = f.ctx().console().SaveRect(0, 0, 24, 79);
  f.screen().PushKey(key::kEsc);
  RASCHET(f.ctx());
  EXPECT_TRUE(f.Postings().empty());
  EXPECT_EQ(f.ctx().console().SaveRect(0, 0, 24, 79), before);
}

TEST_F(CalculationTest, AnsweredQuestionCalculatesAndRestoresTheScreen) {
  f.WriteFormulas({kDepreciation});
  f.OpenAssets();
  f.GoToAsset(101);
  std::string before = f.ctx().console().SaveRect(0, 0, 24, 79);
  f.screen().PushKey(key::kEnter);
  RASCHET(f.ctx());
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{{101, 20, 2, 1000.00}}));
  EXPECT_EQ(f.ctx().console().SaveRect(0, 0, 24, 79), before);
  EXPECT_EQ(f.ctx().areas().current_number(), 1);
}

TEST(CalculationWithDecimalAccounts, RunningTwiceFindsItsOwnEntries) {
  // Accounts kept with two decimals: the entry's key must be built the way
  // the index builds str() of those fields, or every run adds a duplicate.
  PeriodFixture f(2);
  f.WriteAssets({{101, 1, 1200, 0, 10}});
  f.WriteFormulas({{"", 0, 0, "10"}, {"", 44, 2, "5"}});
  f.OpenAssets();
  ASSERT_TRUE(RunCalculation(f.ctx()));
  ASSERT_TRUE(RunCalculation(f.ctx()));
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{{101, 20, 2, 10}, {101, 44, 2, 5}}));
}

}  // namespace
}  // namespace velt::testing
