// + and - in the journal (range marking), and the removal of all marks.
#include <gtest/gtest.h>

#include "core/period.h"
#include "core/start_up.h"
#include "journal_fixture.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"

namespace velt::testing {
namespace {

using key::kEnter;
using key::kRight;

constexpr int kSpace = ' ';

const std::vector<Asset> kAssets = {{1, "Станок"},     {2, "Станок токарный"}, {3, "Станок"},
                                    {4, "Автомобиль"}, {5, "Бульдозер"},       {6, "Вагон"},
                                    {7, "Грузовик"}};

std::vector<int> MarkedNumbers(JournalFixture& f) {
  std::vector<int> out;
  for (const Row& r : f.Assets())
    if (r.marked) out.push_back(r.number);
  return out;
}

TEST(MarksTest, RangeOnACharacterColumn) {
  struct Case {
    const char* what;
    std::string lower, upper;
    std::vector<int> marked;
  } cases[] = {
      // An empty upper bound is the lower one, over the field's whole width.
      {"upper bound empty", "Станок", "", {1, 3}},
      {"both bounds", "Б", "Вагон", {5, 6}},
      {"nothing in range", "Ю", "Я", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalFixture f;
    f.WriteAssets(kAssets);
    f.Start();
    std::string counter;
    f.RunJournal(Seq({{kRight, kRight, '+'}, Keys(c.lower), {kEnter}, Keys(c.upper), {kEnter}}),
                 [&] { counter = f.screen().RowUtf8(24); });
    EXPECT_EQ(MarkedNumbers(f), c.marked);
    EXPECT_EQ(f.Mark(), static_cast<long>(c.marked.size()));
    if (!c.marked.empty()) {
      EXPECT_NE(counter.find("Помечено " + std::to_string(c.marked.size())), std::string::npos)
          << counter;
    }
  }
}

TEST(MarksTest, UnmarkingARangeRemovesOnlyMarksInIt) {
  JournalFixture f;
  f.WriteAssets(kAssets);
  f.Start();
  // Mark 1, 3 (Станок) and 4 (the first row after them is Станок токарный).
  f.RunJournal(Seq({{kRight, kRight, '+'}, Keys("Станок"), {kEnter, kEnter}}));
  f.ctx().vars().Assign("PRGEXIT", Value::Bool(true));
  f.RunJournal(Seq({{kRight, kRight, '+'}, Keys("Автомобиль"), {kEnter, kEnter}}));
  ASSERT_EQ(MarkedNumbers(f), (std::vector<int>{1, 3, 4}));
  f.ctx().vars().Assign("PRGEXIT", Value::Bool(true));
  // A range with no mark in it changes nothing.
  f.RunJournal(Seq({{kRight, kRight, '-'}, Keys("Ю"), {kEnter, kEnter}}));
  EXPECT_EQ(MarkedNumbers(f), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(f.Mark(), 3);
  f.ctx().vars().Assign("PRGEXIT", Value::Bool(true));
  f.RunJournal(Seq({{kRight, kRight, '-'}, Keys("А"), {kEnter}, Keys("Станок"), {kEnter}}));
  EXPECT_EQ(MarkedNumbers(f), (std::vector<int>{}));
  EXPECT_EQ(f.Mark(), 0);
}

TEST(MarksTest, TheRangeDialogsLayout) {
  JournalFixture f;
  f.WriteAssets(kAssets);
  f.Start();
  std::vector<std::string> rows;  // CP866: a byte is a column
  f.screen().PushKeys({kRight, kRight, '-'});
  f.screen().PushCheckpoint([&] {
    for (int r = 9; r <= 15; ++r) rows.push_back(f.screen().RowText(r));
  });
  f.RunJournal({key::kEsc});
  ASSERT_EQ(rows.size(), 7u);
  auto column = [&](int row, const std::string& utf8) {
    return static_cast<int>(rows[static_cast<std::size_t>(row - 9)].find(Utf8ToCp866(utf8)));
  };
  // The window spans columns 9..69 of rows 9..15; the title is centred on its top edge.
  EXPECT_EQ(column(9, "█ Р А З С Е Л Е К Т И Р О В А Т Ь █"),
            21);  // INT(39 - 33 / 2) = 22, less the block
  EXPECT_EQ(column(11, "Наименование с " + std::string(30, ' ')), 11);
  EXPECT_EQ(column(13, "по " + std::string(30, ' ') + " "), 23);
  EXPECT_EQ(f.Mark(), 0);
}

TEST(MarksTest, UnmarkingOldMarksDoesNotTakeTheCountBelowZero) {
  JournalFixture f;
  std::vector<Asset> assets = kAssets;
  assets[3].marked = true;  // Автомобиль, left by an interrupted run
  f.WriteAssets(assets);
  f.Start();
  f.RunJournal(Seq({{kRight, kRight, '-'}, Keys("Автомобиль"), {kEnter, kEnter}}));
  EXPECT_EQ(MarkedNumbers(f), (std::vector<int>{}));
  EXPECT_EQ(f.Mark(), 0);
}

TEST(MarksTest, TheMarkColumnIsRefusedWithAWarning) {
  JournalFixture f;
  f.WriteAssets(kAssets);
  f.Start();
  std::string warning;
  f.screen().PushKeys({'+'});
  f.screen().PushCheckpoint([&] { warning = f.screen().RowUtf8(12); });
  f.RunJournal({kEnter});
  EXPECT_NE(warning.find("По полю метки селектирование не осуществляется..."), std::string::npos)
      << warning;
  EXPECT_EQ(MarkedNumbers(f), (std::vector<int>{}));
}

// CLOSEDBF removes every mark, those of this run and those an earlier run
// left in the table (before, these stayed while the counter was 0, and a
// later Del took them away with the asset it was asked to delete).
TEST(MarksTest, ClosingTheTableRemovesEveryMark) {
  struct Case {
    const char* what;
    std::vector<int> keys;
  } cases[] = {
      {"marks of this run", {kSpace}},
      {"only old marks", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalFixture f;
    std::vector<Asset> assets = kAssets;
    assets[6].marked = true;  // left by an interrupted run
    f.WriteAssets(assets);
    f.Start();
    f.RunJournal(c.keys);
    // Whatever the counter says by then.
    f.ctx().vars().Assign("MARK", Value::Int(0));
    CLOSEDBF(f.ctx());
    EXPECT_FALSE(f.ctx().areas().area(1).used());
    f.ctx().areas().Select(1);
    ASSERT_TRUE(f.ctx().areas().area(1).Use((f.period() / "velt.dbf").string()).ok());
    EXPECT_EQ(MarkedNumbers(f), (std::vector<int>{}));
    EXPECT_EQ(f.Mark(), 0);
  }
}

// Marks an earlier run left in the table (a crash, a kill) are marks: the
// counter shows them from the start and after every open of the asset
// table, and F4 and Del act on them as the screen says.
TEST(MarksTest, MarksLeftInTheTableAreCountedWhereverItIsOpened) {
  struct Case {
    const char* what;
    std::vector<int> marked;  // indexes into kAssets
  } cases[] = {{"two left", {0, 1}}, {"one hidden at the end", {6}}, {"none", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalFixture f;
    std::vector<Asset> assets = kAssets;
    for (int i : c.marked) assets[static_cast<std::size_t>(i)].marked = true;
    f.WriteAssets(assets);
    f.Start();
    EXPECT_EQ(f.Mark(), static_cast<long>(c.marked.size()));
    std::string counter;
    f.RunJournal({}, [&] { counter = f.screen().RowUtf8(24); });
    const std::string shown = "Помечено " + std::to_string(c.marked.size());
    EXPECT_EQ(counter.find(shown) != std::string::npos, !c.marked.empty()) << counter;
    // Opened again (the archive and the month switch do): counted again.
    WorkArea& a = f.ctx().areas().area(1);
    a.Close();
    f.ctx().vars().Assign("MARK", Value::Int(0));
    OPENDBF(f.ctx());
    EXPECT_EQ(f.Mark(), static_cast<long>(c.marked.size()));
    EXPECT_EQ(a.RecNo(), 1u);
  }
}

// Del with nothing counted deletes the current asset only: a mark the counter
// did not show (set by another program meanwhile) is taken off, not packed
// away with it.
TEST(MarksTest, DelDeletesExactlyWhatTheCounterSays) {
  JournalFixture f;
  f.WriteAssets(kAssets);
  f.Start();
  WorkArea& a = f.ctx().areas().area(1);
  ASSERT_TRUE(a.Goto(5).ok());
  ASSERT_TRUE(a.Delete().ok());  // unseen by the counter
  ASSERT_TRUE(a.GoTop().ok());
  ASSERT_EQ(f.Mark(), 0);
  f.RunJournal(Seq({{key::kDown, key::kDel}, Keys("Д")}));
  std::vector<int> left;
  for (const Row& r : f.Assets()) {
    left.push_back(r.number);
    EXPECT_FALSE(r.marked) << r.number;
  }
  EXPECT_EQ(left, (std::vector<int>{1, 3, 4, 5, 6, 7}));
}

}  // namespace
}  // namespace velt::testing
