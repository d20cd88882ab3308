// DBLPT1: the current table as a text grid.
#include "reports/table_print.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/reports/print_fixture.h"

namespace velt::reports_test {
namespace {

namespace fs = std::filesystem;

class TablePrint : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velt_dblpt1_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that broke off skips TearDown, so leftovers under the same test name are cleared
    // before the directory is made.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    p_.ctx().areas().set_working_dir(dir_.string());
    p_.ctx().vars().SetPublic("MSGPRN", Value::Char(Cp("Печатаю... Прервать ESC...")));
  }
  void TearDown() override {
    // The tables are closed before their directory is deleted, while their files still exist.
    p_.ctx().areas().CloseAll();
    fs::remove_all(dir_);
  }
  // A table NAME C(4), CODE N(10), NOTE C(6) with the given rows, open in area 1.
  void Table(const std::vector<std::tuple<std::string, double, std::string>>& rows) {
    WorkAreas& w = p_.ctx().areas();
    ASSERT_TRUE(w.Create("t.dbf", {{"NAME", FieldType::kChar, 4, 0},
                                   {"CODE", FieldType::kNumeric, 10, 0},
                                   {"NOTE", FieldType::kChar, 6, 0}})
                    .ok());
    WorkArea& a = w.area(1);
    ASSERT_TRUE(a.Use("t.dbf").ok());
    for (const auto& [n, c, t] : rows) {
      // The field positions 0, 1 and 2 below follow the order of the Create list above.
      a.AppendBlank();
      a.Put(0, Value::Char(n));
      a.Put(1, Value::Num(c, 10, 0));
      a.Put(2, Value::Char(t));
    }
    a.GoTop();
  }
  PrintContext p_;
  fs::path dir_;
};

// A semicolon in a title breaks it into two heading lines, and an empty title leaves blanks. The
// rule is 4 + 3 + 10 + 3 + 6 = 26 dashes: the field widths plus two " ! " separators.
TEST_F(TablePrint, GridWithTwoLineTitle) {
  Table({{"ab", 1, "x"}, {"cd", 22, "y"}});
  WorkArea& a = p_.ctx().area();
  // Standing on record 2 lets the RecNo check tell a restored position from one left at the top,
  // while the print still starts with "ab".
  a.Skip(1);  // the record the browse stands on
  p_.answers.Add({key::kEnter, key::kSpace});
  EXPECT_TRUE(DBLPT1(p_.ctx(), {"NAME", "CODE", "NOTE"}, {Cp("Имя;поля"), Cp("Код"), ""}, "T"));
  const std::string rule = std::string(26, '-') + "\r\n";
  const std::string expected = "T\r\n\r\n" + rule +
                               Cp("Имя  ! Код        !       \r\n") +
                               Cp("поля !            !       \r\n") + rule +
                               "ab   !          1 ! x     \r\n" +
                               "cd   !         22 ! y     \r\n" + rule;
  EXPECT_EQ(p_.printer.out, expected);
  EXPECT_EQ(a.RecNo(), 2u) << "the current record is restored";
  p_.answers.ExpectAllUsed();
}

TEST_F(TablePrint, WiderValuesElsewhereAreNotCut) {
  Table({{"ab", 1, "x"}, {"cd", 2, "y"}});
  p_.answers.Add({key::kEnter, key::kSpace});
  // On the current record the column is 3 wide; on the second 6.
  EXPECT_TRUE(DBLPT1(p_.ctx(), {"iif(recno()=1,'abc','abcdef')", "NAME"}, {"A", "B"}, ""));
  EXPECT_NE(p_.printer.out.find("abc ! ab  \r\nabcdef ! cd  \r\n"), std::string::npos)
      << p_.printer.out;
  // Widths come from the current record: 3 + 3 + 4 = 10 dashes. The "abcdef" row runs past the
  // rule instead of losing characters.
  EXPECT_EQ(p_.printer.out.substr(0, 12), "----------\r\n");
}

TEST_F(TablePrint, EmptyTablePrintsHeadingAndRules) {
  Table({});
  p_.answers.Add({key::kEnter, key::kSpace});
  EXPECT_TRUE(DBLPT1(p_.ctx(), {"NAME"}, {Cp("Имя")}, ""));
  // The two rules in a row are the one under the heading and the closing one, with no record line
  // between them.
  EXPECT_EQ(p_.printer.out, Cp("----\r\nИмя \r\n----\r\n----\r\n"));
}

TEST_F(TablePrint, DeclinedOrAbandoned) {
  Table({{"ab", 1, "x"}, {"cd", 2, "y"}});
  const std::string screen = p_.screen().ScreenUtf8();
  p_.answers.Add({key::kEsc});  // Нет to "Печатать?"
  EXPECT_FALSE(DBLPT1(p_.ctx(), {"NAME"}, {"N"}, ""));
  // Rule, heading and rule take 6 bytes each with CR LF, so 18 bytes pass before the first record
  // line.
  EXPECT_EQ(p_.printer.out, "");
  // Given up in the first record line: no further lines, no closing rule.
  p_.printer.fail_at = 18 + 2;  // after "ab"
  p_.answers.Add({key::kEnter, key::kEsc});
  EXPECT_FALSE(DBLPT1(p_.ctx(), {"NAME"}, {"N"}, ""));
  EXPECT_EQ(p_.printer.out, "----\r\nN   \r\n----\r\nab");
  EXPECT_EQ(p_.ctx().area().RecNo(), 1u);
  p_.ctx().console().Refresh();
  EXPECT_EQ(p_.screen().ScreenUtf8(), screen) << "the screen is restored";
  p_.answers.ExpectAllUsed();
}

}  // namespace
}  // namespace velt::reports_test
