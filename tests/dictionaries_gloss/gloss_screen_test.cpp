// The " Словарь " box and the glossary screen it opens: layout, leaving, the
// menu memory and the hot keys of the box.
#include "tests/dictionaries_gloss/gloss_fixture.h"

namespace velt::gloss_test {
namespace {

TEST(GlossScreen, BoxOpensTheChosenDictionaryAndComesBackOnIt) {
  Installed inst;
  Scenario s(inst);
  Context& c = inst.ctx();
  s.Stage("the box", [&] {
    EXPECT_EQ(inst.At(3, 17, 20), " План счетов        ");
    EXPECT_EQ(inst.At(4, 17, 20), " Подразделения      ");
    EXPECT_EQ(inst.At(5, 17, 20), " Способы начисления ");
    EXPECT_EQ(inst.At(6, 17, 20), " Аморт. группы      ");
    EXPECT_EQ(inst.At(7, 17, 20), " Виды осн. средств  ");  // the last
    EXPECT_EQ(c.console().At(3, 17).attr, c.console().color().enhanced);
  });
  s.Keys({key::kDown, key::kEnter});
  s.Stage("the glossary screen", [&] {
    EXPECT_EQ(inst.At(0, 24, 31), " С Л О В А Р Ь \"Подразделения\" ");
    EXPECT_EQ(inst.At(24, 0, 10), "██████████");
    EXPECT_NE(inst.Row(24).find(" МЕНЮ: INSСозд. EnterВвод DEL"), std::string::npos);
    EXPECT_NE(inst.Row(24).find("F5Печать F6Искать ESCВыход"), std::string::npos);
    EXPECT_EQ(inst.At(1, 1, 44), "Код   Подразделение          Дебет    Кредит");
    EXPECT_NE(inst.Row(3).find("  1 │ Механический цех"), std::string::npos);
    EXPECT_NE(inst.Row(8).find("  6 │ Фирменный магазин"), std::string::npos);
    EXPECT_NE(inst.Row(23).find("─┴─"), std::string::npos);
    EXPECT_EQ(c.areas().current_number(), 2);
    EXPECT_TRUE(c.area().IndexCount() == 1 && c.area().Order() == 1);
    EXPECT_FALSE(c.area().shared());
  });
  s.Keys({key::kEsc});
  s.Stage("the box again, on the dictionary just used", [&] {
    EXPECT_EQ(inst.At(4, 17, 20), " Подразделения      ");
    EXPECT_EQ(c.console().At(4, 17).attr, c.console().color().enhanced);
    EXPECT_FALSE(c.areas().area(2).used());
  });
  s.Keys({key::kEsc});
  EXPECT_EQ(s.RunBox(), " ");
  s.Verify();
  EXPECT_EQ(c.vars().Find("LEVEL2_2")->num(), 2);
  EXPECT_EQ(c.areas().current_number(), 1);
  EXPECT_TRUE(inst.errors.empty());
}

// A window that changes its size while the glossary is open: the glossary
// is drawn again to the new size, on the entry it was on.
TEST(GlossScreen, AResizeDrawsTheGlossaryToTheNewSize) {
  Installed inst;
  Scenario s(inst);
  s.Keys({key::kDown, key::kEnter, key::kDown, key::kDown});
  inst.screen().PushResize(30, 100);
  s.Stage("the glossary at 30x100", [&] {
    EXPECT_EQ(inst.ctx().console().MaxRow(), 29);
    EXPECT_NE(inst.Row(29).find(" МЕНЮ: INSСозд. EnterВвод DEL"), std::string::npos);
    EXPECT_NE(inst.Row(28).find("─┴─"), std::string::npos);
    EXPECT_EQ(inst.At(3, 99, 1), "█");
    EXPECT_NE(inst.Row(5).find("  3 │ Ремонтно-механ. цех"), std::string::npos);
    EXPECT_EQ(inst.ctx().area().RecNo(), 3u);
  });
  s.Keys({key::kEsc, key::kEsc});
  s.RunBox();
  s.Verify();
}

}  // namespace
}  // namespace velt::gloss_test
