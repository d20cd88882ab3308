// The calculator and the card's note in the whole program (start-up binds
// Tab, the journal, the card): what the user does, stage by stage.
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "core/start_up.h"
#include "runtime/console/key_codes.h"
#include "tests/core/core_fixture.h"

namespace velt {
namespace {

using Keys = std::vector<int>;

Keys KeysOf(std::string_view utf8) {
  Keys k;
  for (unsigned char c : Utf8ToCp866(utf8)) k.push_back(c);
  return k;
}
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ProgramTest : public CoreTest {
 protected:
  ProgramTest() { Install(); }
  // The NOTES and NUMBER of every asset, after the program has ended.
  std::map<int, std::string> Notes() {
    std::map<int, std::string> out;
    WithTable((period / "velt.dbf").string(), [&](WorkArea& a) {
      for (a.GoTop(); !a.Eof(); a.Skip(1))
        out[static_cast<int>(a.GetNum(a.FieldIndex("NUMBER")))] =
            a.Get(a.FieldIndex("NOTES")).str();
    });
    return out;
  }
  int stages = 0, reached = 0;
  // A stage that counts itself, so that a scenario cut short fails.
  void Stage(Copy& c, std::function<Keys()> fn) {
    ++stages;
    c.Then([this, fn] {
      ++reached;
      return fn();
    });
  }
};

constexpr int kCalcTitleRow = 9, kCalcTitleCol = 30;  // the start position 10, 20

bool CalculatorShown(Copy& c) {
  return c.Text(kCalcTitleRow, kCalcTitleCol, 23) == std::string(" К А Л Ь К У Л Я Т О Р "_cp);
}

TEST_F(ProgramTest, TabInTheJournalAndInTheCardAndF8TypesIntoTheCardField) {
  Copy c;
  Stage(c, [&] {
    EXPECT_EQ(c.Text(0, 29, 19), std::string(" В Е Д О М О С Т Ь "_cp));
    return Keys{key::kTab};
  });
  Stage(c, [&] {
    EXPECT_TRUE(CalculatorShown(c)) << "Tab in the journal";
    return KeysOf("1+1") + Keys{key::kEsc};
  });
  Stage(c, [&] {
    EXPECT_FALSE(CalculatorShown(c));
    EXPECT_EQ(c.Text(0, 29, 19), std::string(" В Е Д О М О С Т Ь "_cp));
    return Keys{key::kEnter};  // the card of the first asset, 1001
  });
  Stage(c, [&] {
    EXPECT_EQ(c.Text(0, 19, 41), std::string(" И H В Е H Т А Р H А Я   К А Р Т О Ч К А "_cp));
    EXPECT_EQ(c.Text(2, 24, 6), "  1001");
    return Keys{key::kTab};
  });
  Stage(c, [&] {
    EXPECT_TRUE(CalculatorShown(c)) << "Tab in the card";
    EXPECT_EQ(c.Text(10, 20, 4), "1+1 ") << "the kept expression";
    return Keys{key::kF4} + KeysOf("2+3") + Keys{key::kF8};
  });
  Stage(c, [&] {
    // The card took the 5 as a typed key: the number field is being edited.
    EXPECT_FALSE(CalculatorShown(c));
    EXPECT_EQ(c.Text(2, 24, 6).find("1001"), std::string::npos) << c.Text(2, 24, 6);
    EXPECT_NE(c.Text(2, 24, 6).find('5'), std::string::npos) << c.Text(2, 24, 6);
    return Keys{key::kEnter};
  });
  Stage(c, [&] { return Keys{key::kEsc}; });               // leave the card
  Stage(c, [&] { return Keys{key::kEsc, key::kEnter}; });  // leave the program
  VELT_B(*c.ctx, Value::Char(""));
  EXPECT_EQ(reached, stages);
  EXPECT_TRUE(c.stages.empty());
  const std::map<int, std::string> notes = Notes();
  EXPECT_EQ(notes.count(1001), 0u);
  EXPECT_EQ(notes.count(5), 1u);
  EXPECT_EQ(c.ctx->vars().Find("STR_CALC")->str(), "2+3");
}

TEST_F(ProgramTest, TheCardsF3EditsTheNoteAndTheTableKeepsIt) {
  // Two Cyrillic lines, then a long third one: the note needs three memo blocks.
  const std::string long_line(1200, 'x');
  const std::string note = Utf8ToCp866("Первая строка\r\nвторая строка\r\n") + long_line;
  Copy c;
  Stage(c, [&] { return Keys{key::kEnter}; });
  Stage(c, [&] { return Keys{key::kF3}; });
  Stage(c, [&] {
    // The editor at the card's window, Y_SRM-5..Y_SRM+5, X_SRM-25..X_SRM+25.
    EXPECT_EQ(c.Text(17, 17, 8), std::string("М Е Н Ю:"_cp));
    EXPECT_EQ(c.Text(7, 49, 6), std::string("К[000]"_cp));
    EXPECT_EQ(c.Text(8, 15, 10), std::string("Кирпичное,"_cp)) << "the sample asset's note";
    EXPECT_EQ(c.Text(9, 15, 11), std::string("Капитальный"_cp));
    return Keys{key::kCtrlY, key::kCtrlY} + KeysOf("Первая строка") + Keys{key::kEnter} +
           KeysOf("вторая строка") + Keys{key::kEnter};
  });
  Stage(c, [&] {
    Keys k;
    for (char ch : long_line) k.push_back(static_cast<unsigned char>(ch));
    return k + Keys{key::kEsc};
  });
  Stage(c, [&] {
    EXPECT_NE(c.Text(17, 17, 8), std::string("М Е Н Ю:"_cp)) << "the editor is gone";
    EXPECT_EQ(c.Text(0, 19, 41), std::string(" И H В Е H Т А Р H А Я   К А Р Т О Ч К А "_cp));
    EXPECT_EQ(c.ctx->vars().Find("RETR")->num(), 0) << "the record is written when left";
    return Keys{key::kEsc};
  });
  Stage(c, [&] { return Keys{key::kEnter}; });  // the card again
  Stage(c, [&] { return Keys{key::kF3}; });
  Stage(c, [&] {
    EXPECT_EQ(c.Text(8, 15, 13), std::string("Первая строка"_cp));
    EXPECT_EQ(c.Text(9, 15, 13), std::string("вторая строка"_cp));
    return Keys{key::kEsc};
  });
  Stage(c, [&] { return Keys{key::kEsc}; });
  Stage(c, [&] { return Keys{key::kEsc, key::kEnter}; });
  VELT_B(*c.ctx, Value::Char(""));
  EXPECT_EQ(reached, stages);
  EXPECT_TRUE(c.stages.empty());
  EXPECT_EQ(Notes()[1001], note);
}

}  // namespace
}  // namespace velt

namespace velt {
namespace {

// Tab in the main menu (the bar and a box) opens the calculator; the menu goes
// on where it was when it closes.
TEST_F(ProgramTest, TabInTheMainMenu) {
  Copy c;
  Stage(c, [&] { return Keys{key::kF10}; });
  Stage(c, [&] {
    EXPECT_EQ(c.Text(1, 6, 68).substr(0, 8), std::string("  Учет  "_cp)) << "the bar";
    return Keys{key::kTab};
  });
  Stage(c, [&] {
    EXPECT_TRUE(CalculatorShown(c)) << "Tab at the bar";
    return Keys{key::kEsc};
  });
  Stage(c, [&] {
    EXPECT_FALSE(CalculatorShown(c));
    EXPECT_EQ(c.Text(1, 6, 8), std::string("  Учет  "_cp)) << "the bar is back";
    return Keys{key::kEnter, key::kTab};
  });
  Stage(c, [&] {
    EXPECT_TRUE(CalculatorShown(c)) << "Tab in a box";
    return Keys{key::kEsc};
  });
  Stage(c, [&] {
    EXPECT_EQ(c.Text(3, 7, 8), std::string(" Создать"_cp)) << "the box is back";
    return Keys{key::kEsc, key::kEsc};
  });
  Stage(c, [&] { return Keys{key::kEsc, key::kEnter}; });
  VELT_B(*c.ctx, Value::Char(""));
  EXPECT_EQ(reached, stages);
  EXPECT_TRUE(c.stages.empty());
}

// F5 in the editor prints the text through the print engine to LPT1, here a
// file named by VELT_LPT1 (raw CP866 bytes); editing then goes on.
TEST_F(ProgramTest, F5InTheEditorPrintsTheNoteToLpt1) {
  const std::string lpt1 = (dir / "printer.out").string();
  ::setenv("VELT_LPT1", lpt1.c_str(), 1);
  Copy c;
  Stage(c, [&] { return Keys{key::kEnter}; });
  Stage(c, [&] { return Keys{key::kF3}; });
  Stage(c, [&] { return Keys{key::kF5}; });
  Stage(c, [&] {
    std::string shown;
    for (int r = 0; r < 25; ++r) shown += c.Text(r, 0, 80);
    EXPECT_NE(shown.find("Печатать?"_cp), std::string::npos);
    return Keys{key::kEnter};  // Да
  });
  Stage(c, [&] {
    EXPECT_EQ(c.Text(17, 17, 8), std::string("М Е Н Ю:"_cp)) << "back in the editor";
    return Keys{'Z', key::kEsc};  // editing goes on at the start, in overwrite mode
  });
  Stage(c, [&] { return Keys{key::kEsc}; });
  Stage(c, [&] { return Keys{key::kEsc, key::kEnter}; });
  VELT_B(*c.ctx, Value::Char(""));
  ::unsetenv("VELT_LPT1");
  EXPECT_EQ(reached, stages);
  EXPECT_TRUE(c.stages.empty());
  const std::string note = Notes()[1001];
  ASSERT_EQ(note.substr(0, 10), std::string("Zирпичное,"_cp));
  std::ifstream in(lpt1, std::ios::binary);
  const std::string printed((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(printed, std::string("К"_cp) + note.substr(1)) << "the note as it was at F5";
}

TEST_F(ProgramTest, TheEditorsAndTheCalculatorsFunctionsAreRegisteredByName) {
  Copy c;
  for (const char* name :
       {"ED", "MFUNC", "FINDFILE", "INITCALC", "CALCULATOR", "EDCALC", "CALCFUNC"})
    EXPECT_TRUE(c.ctx->functions().Contains(name)) << name;
  // The user functions by name, with no editor or calculator running: 0.
  EXPECT_EQ(c.ctx->EvalText("MFUNC(0, 1, 0)").num(), 0);
  EXPECT_EQ(c.ctx->EvalText("CALCFUNC(0, 1, 0)").num(), 0);
}

}  // namespace
}  // namespace velt
