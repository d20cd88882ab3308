// The asset card through the headless console on the standard installation.
#include <gtest/gtest.h>

#include "installed_fixture.h"
#include "runtime/console/color_pairs.h"
#include "runtime/console/key_codes.h"

namespace velt::cards_test {
namespace {

// Card fields of the standard "account.vlt", 1-based, and where values go.
constexpr int kDivisionField = 5;
constexpr int kValueCol = 24;
constexpr int kDivisionRow = 8, kSpeciesRow = 9, kYearRow = 6, kAsummaRow = 18;

class CardTest : public ::testing::Test {
 protected:
  void Keys(const std::vector<int>& keys) { inst.screen().PushKeys(keys); }
  void Text(std::string_view utf8) { inst.screen().PushText(Cp(utf8)); }
  void Down(int n) {
    for (int i = 0; i < n; ++i) Keys({key::kDown});
  }
  // Opens the card on the asset, runs the script, and leaves with Esc when
  // the script runs out.
  void Card(double number) {
    inst.GoToAsset(number);
    inst.ctx().vars().Assign("RETR", Value::Int(1));
    INPVELT(inst.ctx());
  }
  uint8_t Attr(int row, int col) { return inst.Attr(row, col); }
  uint8_t CinpPair(int pair) {
    ColorPairs c = ParseColor(Cp866ToUtf8(dialog_color("CINP")));
    return pair == 1 ? c.standard : pair == 2 ? c.enhanced : c.unselected;
  }
  std::string dialog_color(std::string_view name) { return inst.ctx().vars().Find(name)->str(); }
  int Retr() { return static_cast<int>(inst.ctx().vars().Find("RETR")->num()); }

  Installed inst;
};

TEST_F(CardTest, LayoutWithDictionaryTextsAndThePostingPanel) {
  inst.screen().PushCheckpoint([&] {
    EXPECT_EQ(inst.At(0, 19, 41), " И H В Е H Т А Р H А Я   К А Р Т О Ч К А ");
    EXPECT_EQ(inst.At(2, 2, 21), "Инвентарный номер....");
    EXPECT_EQ(inst.At(2, kValueCol, 6), "  1001");
    EXPECT_EQ(inst.At(4, 2, 31), "Наименование Здание механическо");
    EXPECT_EQ(inst.At(kDivisionRow, kValueCol, 20), "Механический цех    ");
    EXPECT_EQ(inst.At(kSpeciesRow, kValueCol, 6), "Здания");
    // The posting window beside the card, drawn and left at once.
    EXPECT_EQ(inst.At(2, 45, 1), "╔");
    EXPECT_EQ(inst.At(22, 78, 1), "╝");
    EXPECT_EQ(inst.At(3, 46, 23), " Дебет   Кpедит   Сумма");
    // Moved left from column 8 to keep a blank between its entries.
    EXPECT_EQ(inst.At(24, 5, 10), " М Е Н Ю: ");
    EXPECT_EQ(inst.At(24, 15, 5), "Enter");
    EXPECT_NE(inst.Row(24).find("EnterВвод F2Пpоводки F3Пpимечание F4Расчитать F5История ESCВыход"),
              std::string::npos)
        << inst.Row(24);
    // The first field is current: its value in the fifth pair of CINP.
    EXPECT_EQ(Attr(2, kValueCol), CinpPair(5));
    EXPECT_EQ(Attr(4, 15), CinpPair(1));
  });
  Card(1001);
  EXPECT_TRUE(inst.errors.empty());
}

TEST_F(CardTest, UpOnTheFirstFieldGoesToTheLast) {
  Keys({key::kUp});
  inst.screen().PushCheckpoint([&] {
    EXPECT_EQ(Attr(kAsummaRow, kValueCol), CinpPair(5));
    EXPECT_EQ(Attr(2, kValueCol), CinpPair(1));
  });
  Card(1001);
}

TEST_F(CardTest, LeavingAnUnchangedCardKeepsRetr) {
  Down(3);
  Keys({key::kEnter, key::kEsc});  // the edit is left with Esc: nothing changes
  Card(1001);
  EXPECT_EQ(Retr(), 1);
  EXPECT_EQ(inst.Num("YEAR_MADE"), 1985);
}

TEST_F(CardTest, TypingADigitOnANumericFieldStartsTheEdit) {
  Down(3);
  Text("77");
  Keys({key::kEnter});
  // Enter moved to the division field and everything was redrawn.
  inst.screen().PushCheckpoint([&] {
    EXPECT_EQ(inst.At(kYearRow, kValueCol, 4), "  77");
    EXPECT_EQ(Attr(kDivisionRow, kValueCol), CinpPair(5));
  });
  Card(1001);
  EXPECT_EQ(inst.Num("YEAR_MADE"), 77);
  EXPECT_EQ(Retr(), 0);
}

TEST_F(CardTest, DictionaryFieldTypedDirectly) {
  Down(kDivisionField - 1);
  Text("3");
  Keys({key::kEnter});
  inst.screen().PushCheckpoint([&] {
    EXPECT_EQ(inst.At(kDivisionRow, kValueCol, 19), "Ремонтно-механ. цех");
    EXPECT_EQ(Attr(kSpeciesRow, kValueCol), CinpPair(5));  // moved on
  });
  Card(1001);
  EXPECT_EQ(inst.Num("DIVISION"), 3);
  EXPECT_EQ(Retr(), 0);
}

TEST_F(CardTest, DictionaryFieldPickedFromTheList) {
  Down(kDivisionField - 1);
  Keys({key::kEnter});
  inst.screen().PushCheckpoint([&] {
    // Heading "Подразделение........" (21) is wider than the names (20):
    // columns 27..50, rows 3..22, the list in CDICT.
    EXPECT_EQ(inst.At(3, 27, 1), "█");
    EXPECT_EQ(inst.At(3, 50, 1), "█");
    EXPECT_EQ(inst.At(4, 28, 21), "Подразделение........");
    EXPECT_EQ(inst.At(6, 28, 16), "Механический цех");
  });
  Keys({key::kDown, key::kDown, key::kDown, key::kEnter});
  Card(1001);
  EXPECT_EQ(inst.Num("DIVISION"), 4);
}

TEST_F(CardTest, DelInTheListEmptiesAndEscKeeps) {
  Down(kDivisionField - 1);
  Keys({key::kEnter, key::kDown, key::kEsc});  // Esc: unchanged, same field
  inst.screen().PushCheckpoint([&] {
    EXPECT_EQ(inst.Num("DIVISION"), 1);
    EXPECT_EQ(Attr(kDivisionRow, kValueCol), CinpPair(5));
  });
  Keys({key::kEnter, key::kDel});  // Del: empty code, next field
  inst.screen().PushCheckpoint([&] {
    EXPECT_EQ(inst.At(kDivisionRow, kValueCol, 21), std::string(21, ' '));
    EXPECT_EQ(Attr(kSpeciesRow, kValueCol), CinpPair(5));
  });
  Card(1001);
  EXPECT_EQ(inst.Num("DIVISION"), 0);
  EXPECT_EQ(Retr(), 0);
}

TEST(CardDictionaryFaults, MissingOrUnreadableDictionaryDoesNotEndTheCard) {
  Installed inst([](const std::string& work, const std::string& period) {
    // The species field names a dictionary that is not there.
    WorkAreas areas;
    WorkArea& a = areas.area(1);
    ASSERT_TRUE(a.Use(work + "/account.vlt").ok());
    for (a.GoTop(); !a.Eof(); a.Skip(1))
      if (a.Get(0).str().rfind("SPECIES", 0) == 0)
        a.Put(a.FieldIndex("DICT_DBF"), Value::Char("nosuch.dic"));
    a.Close();
    // A division dictionary that exists but is no table.
    std::FILE* f = std::fopen((period + "/division.dic").c_str(), "w");
    std::fputs("not a table", f);
    std::fclose(f);
  });
  inst.errors.clear();
  inst.GoToAsset(1001);
  HeadlessBackend& s = inst.screen();
  const uint8_t current = ParseColor(Cp866ToUtf8(inst.ctx().vars().Find("CINP")->str())).unselected;
  constexpr int kDateInRow = 11;  // the field after the species
  s.PushKeys({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown});  // species
  // Typing or Enter on a field that cannot be edited changes nothing and
  // moves on to the next field, as an edit that changed nothing would.
  s.PushText("7");
  s.PushCheckpoint([&] {
    EXPECT_EQ(inst.At(kSpeciesRow, kValueCol, 21), std::string(21, ' '));
    EXPECT_EQ(inst.At(kDivisionRow, kValueCol, 21), std::string(21, ' '));
    EXPECT_EQ(inst.Attr(kDateInRow, kValueCol), current);
    EXPECT_NE(inst.Attr(kSpeciesRow, kValueCol), current);
  });
  s.PushKeys({key::kUp, key::kEnter});
  s.PushCheckpoint([&] { EXPECT_EQ(inst.Attr(kDateInRow, kValueCol), current); });
  s.PushKeys({key::kUp, key::kUp, key::kUp});  // up to the year
  s.PushText("1999");
  INPVELT(inst.ctx());
  EXPECT_EQ(inst.Num("SPECIES"), 1);
  EXPECT_EQ(inst.Num("YEAR_MADE"), 1999);
  // The damaged division dictionary was reported once, not at every redraw.
  ASSERT_EQ(inst.errors.size(), 1u);
  EXPECT_EQ(inst.errors[0].filename.substr(inst.errors[0].filename.rfind('/') + 1), "division.dic");
}

}  // namespace
}  // namespace velt::cards_test

namespace velt::cards_test {
namespace {

// Tab on a field not in edit, the expression, F8: the value is typed into
// the field as it stands, its first character first.
TEST(CardCalculator, F8TypesTheValueIntoTheFieldUnderneathInOrder) {
  struct Case {
    int downs;  // from the first field
    const char* field;
    const char* expression;
    double stored;
  };
  const Case cases[] = {
      {16, "DEBET", "6.5", 6.5},
      {16, "DEBET", "123", 123},
      {16, "DEBET", "3.25", 3.25},
      {10, "NORMA", "6.5", 6.5},
      {3, "YEAR_MADE", "1990+6", 1996},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    Installed inst;
    for (int i = 0; i < c.downs; ++i) inst.screen().PushKey(key::kDown);
    inst.screen().PushKey(key::kTab);
    inst.screen().PushText(c.expression);
    inst.screen().PushKeys({key::kF8, key::kEnter, key::kEsc});
    inst.GoToAsset(1001);
    INPVELT(inst.ctx());
    EXPECT_EQ(inst.Num(c.field), c.stored);
    EXPECT_TRUE(inst.errors.empty());
  }
}

// The same in the posting window: the amount column takes the value whole.
TEST(CardCalculator, F8TypesTheValueIntoThePostingsAmount) {
  Installed inst([](const std::string&, const std::string& period) {
    WriteEntries(period, {{1001, 20, 2, 100}});
  });
  inst.screen().PushKeys({key::kF2, key::kRight, key::kRight, key::kTab, key::kF4});
  inst.screen().PushText("12.5");
  inst.screen().PushKeys({key::kF8, key::kEnter, key::kEsc, key::kEsc});
  inst.GoToAsset(1001);
  INPVELT(inst.ctx());
  EXPECT_EQ(ReadEntries(inst.ctx()), (std::vector<Entry>{{1001, 20, 2, 12.5}}));
}

}  // namespace
}  // namespace velt::cards_test
