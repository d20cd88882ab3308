#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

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

// A total too wide for the amount format (here the book value of a large
// register) shows as asterisks in the format's width; the window stays, the
// key that closes it is taken, and the register goes on. A wider format
// widens the cells, and the window with them, as far as the screen allows.
TEST(TotalsOverflow, AFigureTooWideShowsAsAsterisksAndTheWindowStays) {
  struct Case {
    int format_width;
    std::string want_opening;  // on row Y1+8
    int x1;                    // where the window's frame now starts
  } cases[] = {
      {14, "**************", 5},
      {16, "354848093750.00", 1},
      {19, "354848093750.00", 1},  // cells of 20 do not fit: 17, the figure loses blanks
  };
  for (const auto& c : cases) {
    PeriodFixture f;
    WorkAreas& areas = f.ctx().areas();
    areas.area(9).Close();
    ASSERT_TRUE(areas.Create("config.vlt", {{"DEBET", FieldType::kNumeric, 3, 0},
                                            {"KREDIT", FieldType::kNumeric, 3, 0},
                                            {"FORMAT", FieldType::kNumeric, c.format_width, 2}})
                    .ok());
    areas.Select(9);
    ASSERT_TRUE(areas.current().Use("config.vlt").ok());
    ASSERT_TRUE(areas.current().AppendBlank().ok());
    ASSERT_TRUE(areas.current().Put(0, Value::Num(1, 3, 0)).ok());
    ASSERT_TRUE(areas.current().Put(1, Value::Num(2, 3, 0)).ok());
    areas.Select(1);
    f.WriteAssets({{101, 1, 88712023437.50, 0, 10},
                   {102, 1, 88712023437.50, 0, 10},
                   {103, 1, 88712023437.50, 0, 10},
                   {104, 1, 88712023437.50, 0, 10}});
    f.OpenAssets();
    f.ctx().set_error_handler([](Context&, const ErrorInfo& e) -> ErrorResult {
      ADD_FAILURE() << "error handler called: " << e.description;
      throw ProgramExit{1};
    });
    f.screen().set_on_exhausted([]() -> int { throw std::runtime_error("key script ran dry"); });
    std::string row8, frame;
    f.screen().PushCheckpoint([&] {
      row8 = f.screen().RowUtf8(7 + 8);
      frame = f.screen().RowUtf8(7 + 1);
    });
    f.screen().PushKey(' ');
    EXPECT_EQ(SUMMAVELT(f.ctx(), 7, 5, 17, 72).str(), " ");
    EXPECT_TRUE(f.screen().ScriptEmpty());
    EXPECT_NE(row8.find(c.want_opening), std::string::npos) << c.format_width << ": " << row8;
    EXPECT_EQ(frame.find_first_not_of(' '), static_cast<std::size_t>(c.x1)) << frame;
    // The asset records are as they were.
    EXPECT_DOUBLE_EQ(areas.area(1).GetNum(3), 88712023437.50);
  }
}

}  // namespace
}  // namespace velt::testing
