// Adding and editing entries on the glossary screen, and the dictionary's
// indexes kept in step so that the look-ups find a changed code at once.
#include "tests/dictionaries_gloss/gloss_fixture.h"

namespace velt::gloss_test {
namespace {

Value Code(int n) { return Value::Num(n, 3, 0); }

// Used as the set-up step of Installed, so the table is emptied before the screen opens it.
void EmptyDivisions(const std::string&, const std::string& period) {
  EditTable(period + "/division.dic", [](WorkArea& a) { ASSERT_TRUE(a.Zap().ok()); });
}

TEST(GlossEdit, AnEmptyDictionaryTakesANewEntry) {
  Installed inst(EmptyDivisions);
  Scenario s(inst);
  s.Keys({key::kDown, key::kEnter});
  s.Stage("an empty browse", [&] {
    EXPECT_EQ(inst.At(3, 1, 20), std::string(20, ' '));
    EXPECT_TRUE(inst.ctx().area().Eof());
  });
  s.Keys({key::kEnter});
  s.Stage("nothing to edit, and it is said", [&] {
    EXPECT_NE(inst.Row(12).find("Словарь пуст: INS - новая запись"), std::string::npos);
  });
  // Esc dismisses the message and Ins appends a record, whose empty code shows as 0.
  s.Keys({key::kEsc, key::kIns});
  s.Stage("a blank entry", [&] { EXPECT_EQ(inst.At(3, 1, 6), "  0 │ "); });
  s.Keys({key::kEnter});
  s.Text("7");
  // Enter stores the 7 and Right goes to the name. The text can follow without another Enter, as a
  // letter typed on a cell starts the edit.
  s.Keys({key::kEnter, key::kRight});
  s.Text("Склад");
  s.Keys({key::kEnter});
  s.Stage("the entry shown", [&] { EXPECT_EQ(inst.At(3, 1, 13), "  7 │ Склад  "); });
  s.Keys({key::kEsc, key::kEsc});
  s.RunBox();
  s.Verify();
  // Comparing the whole list also proves that a single record was added.
  EXPECT_EQ(ReadDictionary(inst.period() + "/division.dic"), (std::vector<Entry>{{7, "Склад"}}));
  EXPECT_TRUE(inst.errors.empty());
}

// The first letter replaces the old text instead of being inserted before it. Otherwise the rest
// of "Сборочный цех" would follow what is typed.
TEST(GlossEdit, ALetterTypedOnACellStartsItsEdit) {
  Installed inst;
  Scenario s(inst);
  s.Keys({key::kDown, key::kEnter, key::kDown, key::kRight});
  s.Text("Н");
  s.Stage("the letter in the cell, the rest cleared", [&] {
    EXPECT_EQ(inst.At(4, 7, 20), "Н                   ");
    EXPECT_EQ(inst.ctx().console().cursor(), 1);
  });
  s.Text("овый цех");
  s.Keys({key::kEnter});
  s.Stage("edited, cursor hidden", [&] {
    EXPECT_EQ(inst.At(4, 1, 15), "  2 │ Новый цех");
    EXPECT_EQ(inst.ctx().console().cursor(), 0);
  });
  s.Keys({key::kEsc, key::kEsc});
  s.RunBox();
  s.Verify();
  EXPECT_EQ(ReadDictionary(inst.period() + "/division.dic")[1], (Entry{2, "Новый цех"}));
}

// A full cell does not end its own edit. The text has 27 characters: the first 20 are kept, the
// last 7 are dropped, and Enter is still needed to store the result.
TEST(GlossEdit, TypingPastTheCellKeepsWhatFits) {
  Installed inst;
  Scenario s(inst);
  s.Keys({key::kDown, key::kEnter, key::kRight});
  s.Text("Очень длинное название цеха");
  s.Stage("the cell still edited, holding the first 20 characters", [&] {
    EXPECT_EQ(inst.At(3, 7, 20), "Очень длинное назван");
    EXPECT_EQ(inst.ctx().console().cursor(), 1);
  });
  s.Keys({key::kEnter, key::kEsc, key::kEsc});
  s.RunBox();
  s.Verify();
  EXPECT_EQ(ReadDictionary(inst.period() + "/division.dic")[0], (Entry{1, "Очень длинное назван"}));
}

TEST(GlossEdit, EscInTheCellKeepsTheValue) {
  Installed inst;
  Scenario s(inst);
  s.Keys({key::kDown, key::kEnter, key::kRight});
  s.Text("Xyz");
  // The first Esc abandons the edit, the second closes the screen, the third the box.
  s.Keys({key::kEsc, key::kEsc, key::kEsc});
  s.RunBox();
  s.Verify();
  EXPECT_EQ(ReadDictionary(inst.period() + "/division.dic")[0], (Entry{1, "Механический цех"}));
}

// A code changed on the screen moves its entry in the code order at once,
// and the pick list and MDICT find it through the index when the screen
// has closed.
TEST(GlossEdit, AChangedCodeIsFoundAtOnceThroughTheIndex) {
  Installed inst;
  Scenario s(inst);
  Context& c = inst.ctx();
  s.Keys({key::kDown, key::kEnter, key::kEnter});  // on code 1
  s.Text("9");
  s.Keys({key::kEnter});
  // The entry goes to its place in code order; the window stays full, so
  // the entries before it stay in view.
  s.Stage("the entry moved to the end of the code order", [&] {
    EXPECT_EQ(inst.At(3, 1, 22), "  2 │ Сборочный цех   ");
    EXPECT_EQ(inst.At(8, 1, 22), "  9 │ Механический цех");
    EXPECT_EQ(inst.At(9, 1, 22), std::string(22, ' '));
  });
  s.Keys({key::kCtrlPgUp});
  s.Stage("the others before it", [&] {
    EXPECT_EQ(inst.At(3, 1, 22), "  2 │ Сборочный цех   ");
    EXPECT_EQ(inst.At(8, 1, 22), "  9 │ Механический цех");
  });
  s.Keys({key::kIns, key::kEnter});
  s.Text("7");
  s.Keys({key::kEnter, key::kRight});
  s.Text("Склад");
  s.Keys({key::kEnter, key::kEsc, key::kEsc});
  s.RunBox();
  s.Verify();

  EXPECT_EQ(Cp866ToUtf8(MDICT(c, "D2", Code(9), "D1", "division.dic", "division.ntx").str()),
            "Механический цех    ");
  EXPECT_EQ(Cp866ToUtf8(MDICT(c, "D2", Code(7), "D1", "division.dic", "division.ntx").str()),
            "Склад               ");
  EXPECT_EQ(Cp866ToUtf8(MDICT(c, "D2", Code(1), "D1", "division.dic", "division.ntx").str()),
            std::string(20, ' '));
  // The pick list in code order: 2 3 4 5 6 7 9.
  c.console().SetLastKey(key::kEnter);
  s.Keys({key::kCtrlPgDn, key::kUp, key::kEnter});
  Value picked = DICTFIND(c, Code(2), "D1", "D2", "x", "division.dic", "division.ntx");
  EXPECT_TRUE(ExactlyEqual(picked, Code(7)));
  EXPECT_TRUE(inst.errors.empty());
}

// The card's own index of a dictionary that "diction.vlt" lists without one
// is kept too: the screen then runs in record order.
TEST(GlossEdit, TheCardsIndexIsKeptWhenTheGlossaryHasNone) {
  Installed inst([](const std::string& work, const std::string&) {
    EditTable(work + "/diction.vlt", [](WorkArea& a) {
      a.Goto(2);
      ASSERT_TRUE(a.Put(a.FieldIndex("DICT_NTX"), Value::Char("")).ok());
    });
  });
  Context& c = inst.ctx();
  {  // division.ntx as start-up builds the dictionaries' indexes
    WorkArea& a = c.areas().area(8);
    ASSERT_TRUE(a.Use("division.dic").ok());
    ASSERT_TRUE(a.CreateIndex("division.ntx", "D1", c.eval().KeyOf("D1", 8)).ok());
    a.Close();
  }
  Scenario s(inst);
  s.Keys({key::kDown, key::kEnter, key::kIns, key::kEnter});
  s.Text("7");
  s.Keys({key::kEnter});
  s.Stage("record order: the new entry last", [&] {
    EXPECT_EQ(c.area().Order(), 0);
    EXPECT_EQ(c.area().IndexCount(), 1);
    EXPECT_EQ(c.area().RecNo(), 7u);
    // Last, under the entries before it.
    EXPECT_EQ(inst.At(3, 1, 6), "  1 │ ");
    EXPECT_EQ(inst.At(9, 1, 6), "  7 │ ");
  });
  s.Keys({key::kEsc, key::kEsc});
  s.RunBox();
  s.Verify();
  c.console().SetLastKey(key::kEnter);
  s.Keys({key::kCtrlPgDn, key::kEnter});
  Value picked = DICTFIND(c, Code(2), "D1", "D2", "x", "division.dic", "division.ntx");
  EXPECT_TRUE(ExactlyEqual(picked, Code(7)));
  EXPECT_TRUE(inst.errors.empty());
}

// The other set of work areas holds the file shared, which is enough to make the screen's open
// fail. The failure must be reported once and leave area 2 free, with the box still usable.
TEST(GlossEdit, ADictionaryHeldElsewhereIsReportedAndTheBoxComesBack) {
  Installed inst;
  Scenario s(inst);
  WorkAreas other;
  OpenOptions shared;
  shared.shared = true;
  ASSERT_TRUE(other.area(1).Use(inst.period() + "/division.dic", shared).ok());
  s.Keys({key::kDown, key::kEnter});
  s.Stage("the box again", [&] {
    EXPECT_EQ(inst.At(4, 17, 20), " Подразделения      ");
    ASSERT_EQ(inst.errors.size(), 1u);
    EXPECT_EQ(inst.errors[0].gen_code, gen::kOpen);
    EXPECT_FALSE(inst.ctx().areas().area(2).used());
  });
  // Only the box is open, so one Esc ends the run.
  s.Keys({key::kEsc});
  s.RunBox();
}

}  // namespace
}  // namespace velt::gloss_test
