// F7 in the journal: the search in the current column.
#include <gtest/gtest.h>

#include "journal_fixture.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"

namespace velt::testing {
namespace {

using key::kDown;
using key::kEnter;
using key::kF7;
using key::kRight;

// Physical order: numbers 7, 2, 5, 7; in name order the second 7 comes first.
const std::vector<Asset> kAssets = {
    {7, "Яблоня"}, {2, "Станок"}, {5, "Абрикос"}, {7, "Айва"}, {9, "Вишня", 0, 0, "", false}};

std::string CurrentName(JournalFixture& f) {
  WorkArea& a = f.ctx().areas().area(1);
  std::string s = Cp866ToUtf8(a.Get(a.FieldIndex("NAME")).str());
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(SearchTest, ThroughTheIndexOfTheColumnsFieldWhileShownInAnotherOrder) {
  JournalFixture f;
  f.WriteAssets(kAssets);
  f.SetConfig("REGIM_SORT", Value::Int(2));  // by name
  f.Start();
  // Column 2 is NUMBER, the key of order 1: the seek finds the first 7 of
  // that index (Яблоня), where a scan in name order would stop at Айва.
  f.RunJournal(Seq({{kRight, kF7}, Keys("7"), {kEnter}}));
  EXPECT_EQ(CurrentName(f), "Яблоня");
  EXPECT_EQ(f.ctx().areas().area(1).Order(), 2);
  EXPECT_EQ(f.screen().bells(), 0);
}

TEST(SearchTest, WithoutAnIndexTheFirstRecordInRecordOrder) {
  JournalFixture f;
  f.WriteAssets(kAssets);
  f.SetConfig("REGIM_SORT", Value::Int(2));
  f.Start();
  // Column 4 is DEBET: no order is keyed on it; all are 0. The scan runs in
  // record order (Яблоня first), not in the name order shown (Абрикос
  // first), and the journal keeps its order.
  f.RunJournal(Seq({{kDown, kDown, kRight, kRight, kRight, kF7}, Keys("0"), {kEnter}}));
  EXPECT_EQ(CurrentName(f), "Яблоня");
  EXPECT_EQ(f.ctx().areas().area(1).Order(), 2);
}

TEST(SearchTest, AMissRingsWarnsAndKeepsTheRecord) {
  struct Case {
    const char* what;
    std::string filter;
    std::string value;
  } cases[] = {
      {"no such number", "", "4"},
      {"hidden by the selection", "(IN_SERVICE)", "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalFixture f;
    f.WriteAssets(kAssets);
    f.SetConfig("L_FILTER", Value::Char(c.filter));
    f.Start();
    std::string warning;
    f.screen().PushKeys(Seq({{kDown, kRight, kF7}, Keys(c.value), {kEnter}}));
    f.screen().PushCheckpoint([&] { warning = f.screen().RowUtf8(12); });
    f.RunJournal({kEnter});  // the key the warning waits for
    EXPECT_NE(warning.find("Поиск не удачен..."), std::string::npos) << warning;
    EXPECT_EQ(f.screen().bells(), 1);
    EXPECT_EQ(CurrentName(f), "Станок");
  }
}

TEST(SearchTest, TheMarkColumnIsNotSearchedAndSaysSo) {
  JournalFixture f;
  f.WriteAssets(kAssets);
  f.Start();
  // The journal starts on the mark column: F7 there says why nothing happens.
  std::string warning;
  f.screen().PushKeys({kDown, kF7});
  f.screen().PushCheckpoint([&] { warning = f.screen().RowUtf8(12); });
  f.RunJournal({kEnter});  // the key the warning waits for
  EXPECT_NE(warning.find("По полю метки поиск не осуществляется..."), std::string::npos)
      << warning;
  EXPECT_EQ(CurrentName(f), "Станок");
  EXPECT_EQ(f.screen().bells(), 0);
}

}  // namespace
}  // namespace velt::testing
