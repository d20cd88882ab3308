#include <gtest/gtest.h>

#include <filesystem>

#include "periods/summavelt.h"
#include "periods/scratch_guard.h"
#include "periods_fixture.h"

namespace velt::testing {
namespace {

class TotalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.WriteAssets({{101, 1, 1000.00, 100.00, 10},
                   {102, 2, 2000.00, 300.00, 10},
                   {103, 1, 500.00, 0, 10}});
  }
  RegisterTotals Compute() {
    RegisterTotals t;
    EXPECT_TRUE(ComputeTotals(f.ctx(), &t));
    return t;
  }
  PeriodFixture f;
};

TEST_F(TotalsTest, FiguresOfBothAccounts) {
  f.WritePostings({
      {101, 1, 83, 50.00},   // receipt of the asset account
      {101, 1, 83, 25.00},   // same pair again: added
      {102, 8, 1, 40.00},    // disposal
      {101, 20, 2, 8.33},    // depreciation charged
      {102, 26, 2, 16.67},
      {103, 2, 83, 1.00},    // depreciation written off
      {103, 1, 99, 500.00},  // counterpart 99 is not in the dictionary: ignored
      {101, 1, 1, 7.00},     // the asset account against itself: both sides
  });
  f.OpenAssets();
  RegisterTotals t = Compute();
  EXPECT_DOUBLE_EQ(t.receipts, 82.00);
  EXPECT_DOUBLE_EQ(t.disposals, 47.00);
  EXPECT_DOUBLE_EQ(t.opening, 3500.00);
  EXPECT_DOUBLE_EQ(t.closing, 3535.00);
  EXPECT_DOUBLE_EQ(t.charged, 25.00);
  EXPECT_DOUBLE_EQ(t.written_off, 1.00);
  EXPECT_DOUBLE_EQ(t.wear_opening, 400.00);
  EXPECT_DOUBLE_EQ(t.wear_closing, 424.00);
  // The scratch files are gone and the period's index is the only one of its name.
  EXPECT_FALSE(std::filesystem::exists(f.dir() / "temp.dbf"));
  EXPECT_FALSE(std::filesystem::exists(f.dir() / "temp.ntx"));
}

TEST_F(TotalsTest, AnAccountListedTwiceCountsTwice) {
  WorkAreas& a = f.ctx().areas();
  a.Select(8);
  ASSERT_TRUE(a.current().Use("balans.dic").ok());
  ASSERT_TRUE(a.current().OpenIndex("balans.ntx").ok());
  ASSERT_TRUE(a.current().AppendBlank().ok());
  ASSERT_TRUE(a.current().Put(0, Value::Num(83, 3, 0)).ok());
  a.current().Close();
  f.WritePostings({{101, 1, 83, 10.00}, {101, 83, 2, 1.00}, {101, 8, 1, 4.00}});
  f.OpenAssets();
  RegisterTotals t = Compute();
  EXPECT_DOUBLE_EQ(t.receipts, 20.00);
  EXPECT_DOUBLE_EQ(t.disposals, 4.00);
  EXPECT_DOUBLE_EQ(t.charged, 2.00);
}

TEST_F(TotalsTest, OnlyWhatTheJournalShowsCounts) {
  f.WritePostings({{101, 1, 83, 10.00}, {102, 1, 83, 20.00}});
  f.OpenAssets();
  WorkArea& a = f.ctx().areas().area(1);
  a.SetFilter([&a] { return a.GetNum(2) == 2; }, "SPECIES=2");
  RegisterTotals t = Compute();
  EXPECT_DOUBLE_EQ(t.receipts, 20.00);
  EXPECT_DOUBLE_EQ(t.opening, 2000.00);
}

TEST_F(TotalsTest, BusyScratchFilesAreNotTouched) {
  f.OpenAssets();
  ScratchGuard other((f.dir() / "temp.lck").string());
  ASSERT_TRUE(other.held());
  RegisterTotals t;
  EXPECT_FALSE(ComputeTotals(f.ctx(), &t));
}

TEST_F(TotalsTest, WindowShowsTheFiguresInTheAmountFormat) {
  f.WritePostings({{101, 1, 83, 1234.5}});
  f.OpenAssets();
  f.GoToAsset(102);
  std::string before = f.ctx().console().SaveRect(0, 0, 24, 79);
  std::string row4, row8;
  f.screen().PushCheckpoint([&] {
    row4 = f.screen().RowUtf8(7 + 4);
    row8 = f.screen().RowUtf8(7 + 8);
  });
  f.screen().PushKey(' ');
  SUMMAVELT(f.ctx(), 7, 5, 17, 72);
  EXPECT_NE(row4.find("       1234.50"), std::string::npos) << row4;
  EXPECT_NE(row8.find("       3500.00"), std::string::npos) << row8;
  EXPECT_NE(row8.find("       4734.50"), std::string::npos) << row8;
  EXPECT_EQ(f.ctx().console().SaveRect(0, 0, 24, 79), before);
  EXPECT_EQ(f.ctx().areas().area(1).GetNum(0), 102);
}

TEST_F(TotalsTest, EmptyRegisterOnlyWarns) {
  f.WriteAssets({});
  f.OpenAssets();
  f.screen().PushKey(' ');
  EXPECT_EQ(SUMMAVELT(f.ctx(), 7, 5, 17, 72).str(), " ");
}

TEST(TotalsWithDecimalAccounts, AccountsAreToldApartByTheirDecimals) {
  PeriodFixture f(2);
  f.WriteAssets({{101, 1, 1000.00, 100.00, 10}});
  f.WritePostings({{101, 1, 83, 50.00}, {101, 20, 2, 8.00}});
  f.OpenAssets();
  RegisterTotals t;
  ASSERT_TRUE(ComputeTotals(f.ctx(), &t));
  EXPECT_DOUBLE_EQ(t.receipts, 50.00);
  EXPECT_DOUBLE_EQ(t.charged, 8.00);
}

}  // namespace
}  // namespace velt::testing
