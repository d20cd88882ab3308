// The card's posting window: only the asset's entries, in account order,
// added, changed and deleted by hand.
#include <gtest/gtest.h>

#include "installed_fixture.h"
#include "runtime/console/key_codes.h"
#include "ui/hooks/feature_hooks.h"

namespace velt::cards_test {
namespace {

constexpr int kFirstEntryRow = 5;  // frame row 2, heading row 3, separator row 4
constexpr int kListCol = 46;

class PostingWindowTest : public ::testing::Test {
 protected:
  PostingWindowTest()
      : inst([](const std::string&, const std::string& period) {
          WriteEntries(period, {{1002, 20, 2, 500}, {1001, 26, 2, 100}, {1001, 20, 2, 50}});
        }) {}
  void Keys(const std::vector<int>& keys) { inst.screen().PushKeys(keys); }
  void Text(std::string_view utf8) { inst.screen().PushText(Cp(utf8)); }
  void Card(double number) {
    inst.GoToAsset(number);
    INPVELT(inst.ctx());
  }
  std::string ListRow(int i) { return inst.At(kFirstEntryRow + i, kListCol, 32); }
  std::vector<Entry> Of(int number) {
    std::vector<Entry> out;
    for (const Entry& e : ReadEntries(inst.ctx()))
      if (e.number == number) out.push_back(e);
    return out;
  }

  Installed inst;
};

TEST_F(PostingWindowTest, TheCardShowsOnlyItsAssetsEntriesInAccountOrder) {
  inst.screen().PushCheckpoint([&] {
    EXPECT_EQ(ListRow(0), " 20.00 │   2.00 │          50.00");
    EXPECT_EQ(ListRow(1), " 26.00 │   2.00 │         100.00");
    EXPECT_EQ(ListRow(2), std::string(32, ' '));
  });
  // A field edited with the panel beside it: the panel stays.
  Keys({key::kDown, key::kDown, key::kDown});
  Text("1999");
  inst.screen().PushCheckpoint([&] { EXPECT_EQ(ListRow(1), " 26.00 │   2.00 │         100.00"); });
  Card(1001);
  EXPECT_EQ(inst.Num("YEAR_MADE"), 1999);
  EXPECT_EQ(inst.ctx().areas().current_number(), 1);
  EXPECT_FALSE(inst.ctx().areas().area(2).used());
}

TEST_F(PostingWindowTest, AnEntryAddedWithInsMovesToItsPlaceOnceItsAccountsAreChosen) {
  Keys({key::kF2, key::kIns});
  inst.screen().PushCheckpoint([&] { EXPECT_EQ(ListRow(0), "  0.00 │   0.00 │           0.00"); });
  Text("8");  // a digit in the debit column types the account
  Keys({key::kEnter, key::kRight});
  Text("1");
  Keys({key::kEnter, key::kRight});
  Text("75");
  Keys({key::kEnter});
  inst.screen().PushCheckpoint([&] {
    EXPECT_EQ(ListRow(0), "  8.00 │   1.00 │          75.00");
    EXPECT_EQ(ListRow(1), " 20.00 │   2.00 │          50.00");
  });
  Keys({key::kEsc, key::kEsc});
  Card(1001);
  EXPECT_EQ(Of(1001),
            (std::vector<Entry>{{1001, 26, 2, 100}, {1001, 20, 2, 50}, {1001, 8, 1, 75}}));
  EXPECT_EQ(Of(1002), (std::vector<Entry>{{1002, 20, 2, 500}}));
}

TEST_F(PostingWindowTest, TheCardShowsEveryEntryAgainAfterThePostingWindow) {
  // The new entry moves to the end of the list; the browse then shows it
  // on its top line. Back on the card the panel lists all entries from the first.
  Keys({key::kF2, key::kIns});
  Text("90");
  Keys({key::kEnter, key::kEsc});
  inst.screen().PushCheckpoint([&] {
    EXPECT_EQ(ListRow(0), " 20.00 │   2.00 │          50.00");
    EXPECT_EQ(ListRow(1), " 26.00 │   2.00 │         100.00");
    EXPECT_EQ(ListRow(2), " 90.00 │   0.00 │           0.00");
  });
  Card(1001);
}

TEST_F(PostingWindowTest, EnterInTheDebitColumnOpensTheAccountPicker) {
  Keys({key::kF2, key::kEnter});
  inst.screen().PushCheckpoint([&] {
    // The first line in code order, "  1    Основные средства" and 44 blanks
    // (57), is wider than "Выбеpите счет": columns 9..68.
    EXPECT_EQ(inst.At(3, 9, 1), "█");
    EXPECT_EQ(inst.At(3, 68, 1), "█");
    EXPECT_EQ(inst.At(4, 10, 13), "Выбеpите счет");
    EXPECT_EQ(inst.At(6, 10, 24), "  1    Основные средства");
  });
  Keys({key::kDown, key::kDown, key::kEnter, key::kEsc, key::kEsc});
  Card(1001);
  // The entry under the cursor (20/2) now has debit 7.
  EXPECT_EQ(Of(1001), (std::vector<Entry>{{1001, 26, 2, 100}, {1001, 7, 2, 50}}));
}

TEST_F(PostingWindowTest, DelAsksAndPacksAtOnce) {
  Keys({key::kF2, key::kDown, key::kDel});
  Text("Д");
  Keys({key::kEsc, key::kEsc});
  Card(1001);
  EXPECT_EQ(Of(1001), (std::vector<Entry>{{1001, 20, 2, 50}}));
  EXPECT_EQ(Of(1002), (std::vector<Entry>{{1002, 20, 2, 500}}));
  EXPECT_EQ(ReadEntries(inst.ctx()).size(), 2u);
}

TEST_F(PostingWindowTest, KeysOnAnAssetWithoutEntriesTouchNoOtherEntry) {
  // Del, Enter and a digit on the empty list do nothing; Ins adds the first.
  Keys({key::kF2, key::kDel, key::kEnter});
  Text("5");
  Keys({key::kIns, key::kEsc, key::kEsc});
  Card(1003);
  EXPECT_EQ(Of(1003), (std::vector<Entry>{{1003, 0, 0, 0}}));
  EXPECT_EQ(Of(1001).size(), 2u);
  EXPECT_EQ(Of(1002).size(), 1u);
}

TEST_F(PostingWindowTest, F4CalculatesThenShowsThePostingsAgain) {
  int calls = 0;
  Hooks(inst.ctx()).raschet = [&](Context& c) {
    ++calls;
    WorkArea& b = c.areas().area(2);
    EXPECT_FALSE(b.used());  // the list is closed while the calculation runs
    EXPECT_TRUE(b.Use("oborot.dbf").ok());
    EXPECT_TRUE(b.OpenIndex("oborot.ntx").ok());
    b.AppendBlank();
    b.Put(0, Value::Num(1001, 6, 0));
    b.Put(1, Value::Num(83, 6, 2));
    b.Put(2, Value::Num(1, 6, 2));
    b.Put(3, Value::Num(9, 14, 2));
    b.Close();
  };
  Keys({key::kF4});
  inst.screen().PushCheckpoint([&] { EXPECT_EQ(ListRow(2), " 83.00 │   1.00 │           9.00"); });
  Keys({key::kEsc, key::kEsc});
  Card(1001);
  EXPECT_EQ(calls, 1);
}

TEST(PostingWindowFaults, ACardWhoseTurnoverTableCannotBeOpenedStillWorks) {
  Installed inst;
  std::filesystem::remove(inst.period() + "/oborot.dbf");
  inst.errors.clear();
  inst.GoToAsset(1001);
  inst.screen().PushKeys({key::kDown, key::kDown, key::kDown});
  inst.screen().PushText("1999");
  INPVELT(inst.ctx());
  EXPECT_EQ(inst.Num("YEAR_MADE"), 1999);
  ASSERT_FALSE(inst.errors.empty());
  EXPECT_EQ(inst.errors[0].gen_code, gen::kOpen);
}

}  // namespace
}  // namespace velt::cards_test
