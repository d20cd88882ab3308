// F6 in the journal: the selection dialog builds the stored condition and its
// description, reads them back, and Del removes the selection.
#include <gtest/gtest.h>

#include "journal_fixture.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "tests/reports/dbf_reader.h"

namespace velt::testing {
namespace {

using key::kDel;
using key::kDown;
using key::kEnter;
using key::kEsc;
using key::kF6;

constexpr int kSpace = ' ';
// The dialog's rows on a 25-row screen with seven criteria: title on row 9,
// criterion i on row 10 + i, the legend on row 19.
constexpr int kFirstLine = 11;

std::vector<Asset> Assets() {
  return {
      {1, "Станок", 2, 4, "01.05.1996", true, 3.00},
      {2, "Станок", 2, 4, "01.05.1996", false, 3.00},
      {3, "Станок", 1, 4, "01.05.1996", true, 3.00},
      {4, "Станок токарный", 2, 4, "01.05.1996", true, 3.00},
      {5, "Автомобиль", 4, 5, "16.03.2021", false, 14.30},
  };
}

std::vector<int> Numbers(const std::vector<Row>& rows) {
  std::vector<int> out;
  for (const Row& r : rows) out.push_back(r.number);
  return out;
}

class FilterDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.WriteAssets(Assets());
    f.AddCriterion("NORMA", "Норма");  // numeric with two decimals, line 7
  }
  JournalFixture f;
};

TEST_F(FilterDialogTest, EveryKindOfCriterionRoundTrips) {
  f.Start();
  f.RunJournal(Seq({
      {kF6, kEnter, kDown, kEnter},  // division from the pick list: code 2
      {kDown, kDown, kEnter},        // the logical criterion: yes
      {kDown, kEnter},
      Keys("010596"),  // date
      {kDown, kEnter},
      Keys("Станок"),
      {kEnter},  // text
      {kDown, kDown, kEnter},
      Keys("3"),
      {kEnter},  // number with two decimals
      {kEsc},
  }));
  const std::string condition =
      "DIVISION=2.and.(IN_SERVICE).and.DATE_IN=ctod('01.05.96')"
      ".and.NAME=\"Станок" +
      std::string(24, ' ') + "\".and.NORMA=3.00";
  const std::string description =
      "Подразделение \"Сборочный цех\"  Состояние \"в эксплуатации\""
      "  Дата ввода 01.05.96  Объект \"Станок\"  Норма 3.00";
  EXPECT_EQ(f.Config("L_FILTER"), condition);
  EXPECT_EQ(f.Config("N_FILTER"), description);
  EXPECT_EQ(Numbers(f.VisibleAssets()), (std::vector<int>{1}));

  // Opened again, the dialog shows the values read back; Esc keeps them.
  std::vector<std::string> lines;
  std::string selection_line;
  f.ctx().vars().Assign("PRGEXIT", Value::Bool(true));
  f.screen().PushKeys({kF6});
  f.screen().PushCheckpoint([&] {
    for (int r = 9; r <= 19; ++r) lines.push_back(f.screen().RowUtf8(r));
  });
  f.RunJournal({kEsc},
               [&] { selection_line = f.screen().RowUtf8(22) + "\n" + f.screen().RowUtf8(23); });
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_NE(lines[0].find(" В Ы Б О Р К А "), std::string::npos);
  EXPECT_NE(lines[kFirstLine - 9].find("Подразделение Сборочный цех"), std::string::npos);
  EXPECT_NE(lines[kFirstLine - 9 + 1].find("Вид ОС                    "), std::string::npos);
  EXPECT_NE(lines[kFirstLine - 9 + 2].find("Состояние в эксплуатации"), std::string::npos);
  EXPECT_NE(lines[kFirstLine - 9 + 3].find("Дата ввода 01.05.96"), std::string::npos);
  EXPECT_NE(lines[kFirstLine - 9 + 4].find("Объект Станок"), std::string::npos);
  EXPECT_NE(lines[kFirstLine - 9 + 6].find("Норма  3.00"), std::string::npos);
  EXPECT_NE(lines[10].find("М Е Н Ю: EnterВводDELУдалитьESCВыход"), std::string::npos) << lines[10];
  EXPECT_EQ(f.Config("L_FILTER"), condition);
  EXPECT_EQ(f.Config("N_FILTER"), description);
  EXPECT_NE(selection_line.find(" В Ы Б О Р К А "), std::string::npos);
  // Longer than the line: from its left end, cut at the frame.
  const std::string shown = Cp866ToUtf8(Utf8ToCp866(description).substr(0, 78));
  EXPECT_NE(selection_line.find("█" + shown + "█"), std::string::npos) << selection_line;
  EXPECT_TRUE(f.errors.empty());
}

TEST_F(FilterDialogTest, EscOnAnUnfilteredJournalRequiresTheLogicalFieldFalse) {
  f.Start();
  f.RunJournal({kF6, kEsc});
  EXPECT_EQ(f.Config("L_FILTER"), "(.not.IN_SERVICE)");
  EXPECT_EQ(f.Config("N_FILTER"), "Состояние \"на консервации\"");
  EXPECT_EQ(Numbers(f.VisibleAssets()), (std::vector<int>{2, 5}));
}

// The selection is in "config.vlt" on disk as soon as it is chosen, before
// the program ends: a kill does not lose it.
TEST_F(FilterDialogTest, TheSelectionIsWrittenToTheFileAtOnce) {
  f.Start();
  f.RunJournal({kF6, kEsc});
  const std::vector<reports_test::DbfRecord> on_disk =
      reports_test::ReadDbf((f.dir() / "config.vlt").string());
  ASSERT_FALSE(on_disk.empty());
  EXPECT_EQ(on_disk[0].Text("L_FILTER"), "(.not.IN_SERVICE)");
}

TEST_F(FilterDialogTest, DelRemovesTheSelectionAndTheMarks) {
  f.SetConfig("L_FILTER", Value::Char("SPECIES=4"));
  f.SetConfig("N_FILTER", Value::Char("Вид ОС \"Произв. оборудование\""));
  f.Start();
  f.RunJournal({kSpace, kF6, kDel});
  EXPECT_EQ(f.Config("L_FILTER"), "");
  EXPECT_EQ(f.Config("N_FILTER"), "");
  EXPECT_EQ(f.Mark(), 0);
  for (const Row& r : f.Assets()) EXPECT_FALSE(r.marked) << r.number;
  EXPECT_EQ(Numbers(f.VisibleAssets()), (std::vector<int>{1, 2, 3, 4, 5}));
}

// The first criterion is empty, the second set; a text criterion that reads
// back empty still has the field's width to type into.
TEST_F(FilterDialogTest, EmptyCriteriaReadBackEmptyAndCanBeTyped) {
  f.SetConfig("L_FILTER", Value::Char("SPECIES=4.and.(IN_SERVICE)"));
  f.Start();
  std::vector<std::string> lines;
  f.screen().PushKeys({kF6});
  f.screen().PushCheckpoint([&] {
    for (int r = kFirstLine; r < kFirstLine + 3; ++r) lines.push_back(f.screen().RowUtf8(r));
  });
  f.RunJournal(Seq({{kDown, kDown, kDown, kDown, kEnter}, Keys("Вагон"), {kEnter, kEsc}}));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("Подразделение" + std::string(21, ' ')), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Вид ОС Произв. оборудование"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("Состояние в эксплуатации"), std::string::npos) << lines[2];
  EXPECT_EQ(f.Config("L_FILTER"),
            "SPECIES=4.and.(IN_SERVICE).and.NAME=\"Вагон" + std::string(25, ' ') + "\"");
  EXPECT_EQ(f.Config("N_FILTER"),
            "Вид ОС \"Произв. оборудование\"  Состояние \"в эксплуатации\"  Объект \"Вагон\"");
}

TEST_F(FilterDialogTest, ABadStoredSelectionIsReportedAndEverythingShown) {
  struct Case {
    const char* condition;
    int gen_code;
  } cases[] = {
      {"NOSUCH=1", gen::kNoVar},
      {"NUMBER=(", gen::kSyntax},
      {"NUMBER", gen::kArg},
      // What an earlier version stored for the typed text: Box "A".
      {"OBJECT=\"Box \"A\"\"", gen::kSyntax},
      // A function that fails while the condition is tried.
      {"NUMBER=val(deles(\"*\",\"/\"))", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    JournalFixture g;
    g.WriteAssets(Assets());
    g.SetConfig("L_FILTER", Value::Char(c.condition));
    g.Start();
    g.RunJournal({});
    if (c.gen_code != 0) {
      ASSERT_EQ(g.errors.size(), 1u);
      EXPECT_EQ(g.errors[0].gen_code, c.gen_code) << g.errors[0].description;
    } else {
      // The refused file operation, then what its default does to val().
      ASSERT_FALSE(g.errors.empty());
    }
    // The user may always go on with every record shown.
    for (const ErrorInfo& e : g.errors) EXPECT_TRUE(e.can_default) << e.description;
    EXPECT_EQ(Numbers(g.VisibleAssets()), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(g.Config("L_FILTER"), c.condition);
  }
}

TEST_F(FilterDialogTest, WithoutCriteriaAStoredSelectionIsIgnored) {
  JournalFixture g;
  g.WriteAssets(Assets());
  g.SetConfig("L_FILTER", Value::Char("(IN_SERVICE)"));
  {
    WorkArea& a = g.ctx().areas().area(10);
    ASSERT_TRUE(a.Use((g.dir() / "filter.vlt").string()).ok());
    ASSERT_TRUE(a.Zap().ok());
    a.Close();
  }
  g.Start();
  g.RunJournal({});
  EXPECT_EQ(Numbers(g.VisibleAssets()), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(g.errors.empty());
}

}  // namespace
}  // namespace velt::testing
