// The main menu over the whole program: the bar and its boxes, the menu
// memory, the hot keys that close the menu and have the journal act, the
// items that run a function and bring their box back, the slots whose box
// is not built.
#include "ui/menu/main_menu.h"

#include "app/register_all.h"
#include "core/journal.h"
#include "core/journal_keys.h"
#include "menu_fixture.h"
#include "runtime/console/key_codes.h"
#include "runtime/expr/eval_error.h"
#include "ui/hooks/feature_hooks.h"
#include "ui/menu/drop_down.h"
#include "ui/menu/not_built.h"

namespace velt::menu_test {
namespace {

const Keys kLeave = {key::kEsc, key::kEnter};  // Esc, then "Да" to the exit question

// Bar titles: row 1, their first columns.
constexpr int kBarRow = 1;
constexpr int kTitleCol[7] = {0, 7, 17, 30, 42, 54, 66};
// The first prompt of every box: row 3, one column inside the box.
constexpr int kBoxCol[7] = {0, 7, 17, 30, 42, 51, 59};

class MainMenuTest : public ::testing::Test {
 protected:
  Installation inst;
};

bool Lit(Program& r, int row, int col) { return r.Attr(row, col) == r.Enhanced("CMENU"); }

// The number of the bar title shown highlighted (0 when none is).
int LitTitle(Program& r) {
  int lit = 0;
  for (int t = 1; t <= 6; ++t)
    if (Lit(r, kBarRow, kTitleCol[t])) lit = lit == 0 ? t : -1;
  return lit;
}

std::string Grid(Program& r) {
  std::string out;
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenCols; ++col) {
      out += static_cast<char>(r.screen().CharAt(row, col));
      out += static_cast<char>(r.Attr(row, col));
    }
  return out;
}

bool NoMenuKeysBound(Program& r) {
  for (int k : {key::kDel, key::kIns, key::kF4, key::kF5, key::kF6, key::kF7, key::kF8, key::kF9,
                key::kSpace, int{'+'}, int{'-'}, key::kLeft, key::kRight})
    if (r.con().HasKey(k)) return false;
  return true;
}

// The first F10 opens on " Учет " and its box on " Создать      {INS}"; Esc
// in a box goes back to the bar on the same title; Esc at the bar puts the
// journal back exactly as it was, with nothing done and no key left bound.
TEST_F(MainMenuTest, FirstOpeningEscapeAndTheJournalPutBack) {
  Program r;
  std::string journal;
  r.Then("journal", [&] {
    journal = Grid(r);
    return Keys{key::kF10};
  });
  r.Then("bar", [&] {
    EXPECT_EQ(r.Text(kBarRow, 6, 68),
              "  Учет      Словарь      Индекс      Печать      Сервис      Архив  "_cp);
    EXPECT_EQ(r.Text(0, 5, 1), "█"_cp);
    EXPECT_EQ(r.Text(0, 6, 1), "▀"_cp);
    EXPECT_EQ(r.Text(2, 6, 1), "▄"_cp);
    EXPECT_EQ(r.Text(2, 74, 1), "█"_cp);
    EXPECT_EQ(r.Attr(3, 7), 0x07);  // the bar's shadow
    EXPECT_EQ(LitTitle(r), 1);
    EXPECT_EQ(r.Number("LEVEL"), 1);
    EXPECT_TRUE(r.con().HasKey(key::kDel));
    EXPECT_FALSE(r.con().HasKey(key::kLeft));  // Left moves the bar itself
    return Keys{key::kEnter};
  });
  r.Then("box of Учет", [&] {
    EXPECT_EQ(r.Text(3, 7, 19), " Создать      {INS}"_cp);
    EXPECT_TRUE(Lit(r, 3, 7));
    EXPECT_TRUE(Lit(r, 3, 25));  // the bar spans the box
    EXPECT_FALSE(Lit(r, 4, 7));
    EXPECT_EQ(r.Text(10, 6, 21), "█───────────────────█"_cp);
    EXPECT_EQ(r.Text(11, 7, 19), " Выход             "_cp);
    EXPECT_EQ(r.Text(12, 6, 21), "█▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█"_cp);
    EXPECT_EQ(r.Attr(13, 8), 0x07);   // shadow under the box
    EXPECT_EQ(r.Attr(12, 28), 0x07);  // and right of it
    EXPECT_EQ(r.Number("LEVEL"), 2);
    EXPECT_TRUE(r.con().HasKey(key::kLeft));
    return Keys{key::kDown, key::kEsc};
  });
  r.Then("bar again", [&] {
    EXPECT_EQ(LitTitle(r), 1);
    EXPECT_EQ(r.Text(3, 7, 19).find("Создать"_cp), std::string::npos);  // the box is gone
    EXPECT_EQ(r.Number("LEVEL"), 1);
    return Keys{key::kEsc};
  });
  r.Then("journal again", [&] {
    EXPECT_EQ(Grid(r), journal);
    EXPECT_TRUE(NoMenuKeysBound(r));
    EXPECT_EQ(r.ctx().vars().Find("LEVEL"), nullptr);
    // Moving in a box without choosing remembers nothing.
    EXPECT_EQ(r.Number("LEVEL2_1"), 1);
    EXPECT_EQ(r.Number("LEVEL1"), 1);
    return kLeave;
  });
  r.Go();
  EXPECT_TRUE(r.errors.empty());
}

// " Сумма         {F3}" closes both levels and the journal shows the totals;
// F3 itself does nothing inside the menu. The next F10 offers the same title
// and item.
TEST_F(MainMenuTest, TotalsFromTheMenuButNotByF3Inside) {
  Program r;
  r.ThenKeys("journal", {key::kF10, key::kF3, key::kEnter, key::kF3});
  r.Then("F3 did nothing", [&] {
    EXPECT_TRUE(Lit(r, 3, 7));
    EXPECT_EQ(r.Text(6, 7, 19), " Сумма         {F3}"_cp);
    EXPECT_FALSE(r.ScreenHas("ОСНОВНЫЕ СРЕДСТВА"_cp));
    return Keys{key::kDown, key::kDown, key::kDown, key::kEnter};
  });
  r.Then("totals", [&] {
    EXPECT_TRUE(r.ScreenHas("ОСНОВНЫЕ СРЕДСТВА"_cp));
    EXPECT_EQ(LitTitle(r), 0);  // the menu is closed
    EXPECT_EQ(r.Number("LEVEL2_1"), 4);
    return Keys{key::kEsc};
  });
  r.ThenKeys("journal after the totals", {key::kF10, key::kEnter});
  r.Then("box on the item chosen last", [&] {
    EXPECT_EQ(LitTitle(r), 1);
    EXPECT_TRUE(Lit(r, 6, 7));
    EXPECT_FALSE(Lit(r, 3, 7));
    return Keys{key::kEsc, key::kEsc};
  });
  r.ThenKeys("leave", kLeave);
  r.Go();
}

// A hot key pressed at the bar, in a box, or at the bar after leaving a box
// with Esc closes the whole menu and the journal acts on it; its question
// then waits for the answer: no Esc is left in the keyboard buffer.
TEST_F(MainMenuTest, HotKeysCloseTheMenuAndTheJournalActs) {
  struct Case {
    const char* where;
    Keys keys;
    std::string_view question;
  };
  const Case cases[] = {
      {"Del at the bar", {key::kF10, key::kDel}, "Лицевые счета?"_cp},
      {"Del in a box", {key::kF10, key::kEnter, key::kDown, key::kDel}, "Лицевые счета?"_cp},
      {"Del at the bar after a box",
       {key::kF10, key::kEnter, key::kEsc, key::kDel},
       "Лицевые счета?"_cp},
      {"F4 in a box", {key::kF10, key::kEnter, key::kF4}, "Сделать pачет?"_cp},
      {"Ins at the bar", {key::kF10, key::kRight, key::kIns}, "Новую каpточку?"_cp},
      {"F9 in a box", {key::kF10, key::kEnter, key::kF9}, " Н А С Т Р О Й К А "_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Program r;
    r.ThenKeys("journal", c.keys);
    r.Then("question", [&] {
      EXPECT_TRUE(r.ScreenHas(c.question));
      EXPECT_EQ(LitTitle(r), 0);
      EXPECT_TRUE(NoMenuKeysBound(r));
      return Keys{key::kEsc};  // "Нет"
    });
    r.Then("journal", [&] {
      EXPECT_EQ(r.ctx().areas().area(1).RecCount(), 32u);  // nothing added
      EXPECT_FALSE(r.ctx().areas().area(1).Deleted());
      return kLeave;
    });
    r.Go();
  }
}

// Left and Right in a box move to the neighbour's box, wrapping at both ends;
// a neighbour whose box is not built says so and leaves the bar on it.
TEST_F(MainMenuTest, LeftAndRightMoveBetweenBoxesAndWrap) {
  Program r;
  int archive_opened = 0;
  // A box of " Архив " that shows one item.
  Hooks(r.ctx()).menu_boxes[6] = [&](Context& c, int y1, int x1, int y2, int x2) {
    ++archive_opened;
    DropDown box(c, y1, x1, y2, x2, {BoxLine::Prompt(" сохранить    "_cp)});
    while (box.Choose(1) != 0) box.Restore();
  };
  Hooks(r.ctx()).menu_boxes[2] = nullptr;  // as if the glossary were not linked in
  r.ThenKeys("journal", {key::kF10, key::kEnter, key::kLeft});
  r.Then("box of Архив, by wrapping left", [&] {
    EXPECT_EQ(archive_opened, 1);
    EXPECT_EQ(LitTitle(r), 6);
    EXPECT_EQ(r.Text(3, kBoxCol[6], 14), " сохранить    "_cp);
    return Keys{key::kRight};
  });
  r.Then("box of Учет, by wrapping right", [&] {
    EXPECT_EQ(LitTitle(r), 1);
    EXPECT_EQ(r.Number("LEVEL1"), 6);  // the box opened last
    EXPECT_TRUE(Lit(r, 3, 7));
    EXPECT_EQ(r.Text(3, 7, 19), " Создать      {INS}"_cp);
    return Keys{key::kRight};
  });
  r.Then("Словарь is not built", [&] {
    EXPECT_TRUE(r.ScreenHas(NotInThisVersionText()));
    return Keys{'x'};
  });
  r.Then("bar on Словарь", [&] {
    EXPECT_FALSE(r.ScreenHas(NotInThisVersionText()));
    EXPECT_EQ(LitTitle(r), 2);
    return Keys{key::kEsc};
  });
  r.Then("journal", [&] {
    EXPECT_EQ(r.Number("LEVEL1"), 2);
    return kLeave;
  });
  r.Go();
}

// The about screen and the calculator run from " Сервис " and bring the box
// back on their own item, but LEVEL2_5 keeps the last key item chosen.
TEST_F(MainMenuTest, ServiceItemsThatRunAFunctionBringTheBoxBack) {
  Program r;
  // The about screen, leaving something drawn over the box: the box's own
  // image puts it back.
  auto about = Hooks(r.ctx()).about;
  ASSERT_TRUE(about);
  Hooks(r.ctx()).about = [about](Context& c) {
    about(c);
    c.console().Write(3, 51, "XXXXXXXX");
    c.console().Write(20, 5, "XXXXXXXX");
  };
  // " Сервис " by wrapping left from " Учет "; item 5 " Пометить     {Space}".
  r.ThenKeys("journal", {key::kF10, key::kLeft, key::kLeft, key::kEnter});
  r.Then("box of Сервис", [&] {
    EXPECT_EQ(r.Text(3, 51, 21), " Hемного обо мне...  "_cp);
    EXPECT_EQ(r.Text(4, 50, 23), "█─────────────────────█"_cp);
    EXPECT_EQ(r.Text(12, 51, 21), " Настройка       {F9}"_cp);
    // The month check and the history below a separator: the box has grown
    // by three rows.
    EXPECT_EQ(r.Text(13, 50, 23), "█─────────────────────█"_cp);
    EXPECT_EQ(r.Text(14, 51, 21), " Пpовеpка месяца     "_cp);
    EXPECT_EQ(r.Text(15, 51, 21), " История каpточки    "_cp);
    EXPECT_EQ(r.Text(16, 50, 23), "█▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█"_cp);
    return Keys{key::kDown, key::kDown, key::kDown, key::kDown, key::kEnter};
  });
  r.Then("first asset marked", [&] {
    EXPECT_EQ(r.Number("MARK"), 1);
    EXPECT_EQ(r.Number("LEVEL2_5"), 5);
    EXPECT_EQ(r.Number("LEVEL1"), 5);
    return Keys{key::kF10, key::kEnter};
  });
  r.Then("box on Пометить", [&] {
    EXPECT_TRUE(Lit(r, 8, 51));
    return Keys{key::kHome, key::kEnter};
  });
  r.Then("about screen", [&] {
    EXPECT_TRUE(r.ScreenHas("Версия 10.96"_cp));
    return Keys{'x'};
  });
  r.Then("box back on the about item", [&] {
    EXPECT_FALSE(r.ScreenHas("Версия 10.96"_cp));
    EXPECT_EQ(r.Text(3, 51, 21), " Hемного обо мне...  "_cp);
    EXPECT_FALSE(r.ScreenHas("XXXXXXXX"));
    EXPECT_TRUE(Lit(r, 3, 51));
    EXPECT_EQ(r.Number("LEVEL2_5"), 5);
    return Keys{key::kDown, key::kEnter};
  });
  r.Then("calculator from the item", [&] {
    EXPECT_TRUE(r.ScreenHas(" К А Л Ь К У Л Я Т О Р "_cp));
    return Keys{key::kEsc};
  });
  r.Then("box back on the calculator item", [&] {
    EXPECT_FALSE(r.ScreenHas(" К А Л Ь К У Л Я Т О Р "_cp));
    EXPECT_TRUE(Lit(r, 5, 51));
    EXPECT_EQ(r.Text(5, 51, 21), " Калькулятор    {Tab}"_cp);
    EXPECT_EQ(r.Number("LEVEL2_5"), 5);
    return Keys{key::kDown, key::kTab};
  });
  // Tab opens the calculator in the menu too; the box goes on where it was.
  r.Then("calculator by Tab", [&] {
    EXPECT_TRUE(r.ScreenHas(" К А Л Ь К У Л Я Т О Р "_cp));
    return Keys{key::kEsc};
  });
  r.Then("box still on its item", [&] {
    EXPECT_FALSE(r.ScreenHas(" К А Л Ь К У Л Я Т О Р "_cp));
    EXPECT_TRUE(Lit(r, 6, 51));
    return Keys{key::kEsc, key::kEsc, key::kF10, key::kEnter};
  });
  r.Then("next opening on the last key item", [&] {
    EXPECT_EQ(LitTitle(r), 5);
    EXPECT_TRUE(Lit(r, 8, 51));
    return Keys{key::kEsc, key::kEsc};
  });
  r.ThenKeys("leave", kLeave);
  r.Go();
  EXPECT_TRUE(r.errors.empty());
}

// Titles whose box is not linked in, and journal keys whose subsystem is not,
// say so in one line; the program goes on where it was.
TEST_F(MainMenuTest, WhatIsNotBuiltSaysSo) {
  struct Case {
    const char* what;
    Keys keys;
    int title_after;  // the bar title lit after the message, 0 = the journal
  };
  Case cases[] = {
      {"F5 in the journal", {key::kF5}, 0},
      {"F8 in the journal", {key::kF8}, 0},
      {"Таблица {F5} in the menu",
       {key::kF10, key::kEnter, key::kEnd, key::kUp, key::kUp, key::kEnter},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program r;
    // The placeholders themselves, whatever this build links in for F5 / F8.
    InstallNotBuiltJournalKeys(r.ctx());
    r.ThenKeys("journal", c.keys);
    r.Then("message", [&] {
      EXPECT_TRUE(r.ScreenHas(NotInThisVersionText()));
      return Keys{'x'};
    });
    r.Then("journal again", [&] {
      EXPECT_FALSE(r.ScreenHas(NotInThisVersionText()));
      EXPECT_EQ(LitTitle(r), c.title_after);
      return kLeave;
    });
    r.Go();
  }
  // Every title whose slot is empty (here all but the three this build has).
  Program r;
  FeatureHooks& h = Hooks(r.ctx());
  for (int t : {2, 4, 6}) h.menu_boxes[static_cast<std::size_t>(t)] = nullptr;
  r.ThenKeys("journal", {key::kF10, key::kRight, key::kEnter});
  for (int t : {2, 4, 6}) {
    r.Then("message of title " + std::to_string(t), [&r] {
      EXPECT_TRUE(r.ScreenHas(NotInThisVersionText()));
      return Keys{'x'};
    });
    r.Then("bar on title " + std::to_string(t), [&r, t] {
      EXPECT_EQ(LitTitle(r), t);
      return t < 6 ? Keys{key::kRight, key::kRight, key::kEnter} : Keys{key::kEsc};
    });
  }
  r.ThenKeys("leave", kLeave);
  r.Go();
}

// " Выход             " asks the journal's exit question.
TEST_F(MainMenuTest, ExitItemAsksTheExitQuestion) {
  Program r;
  r.ThenKeys("journal", {key::kF10, key::kEnter, key::kEnd, key::kEnter});
  r.Then("exit question", [&] {
    EXPECT_TRUE(r.ScreenHas("Завершить работу с программой?"_cp));
    return Keys{key::kEnter};
  });
  r.Go();
  EXPECT_FALSE(r.ctx().vars().Find("PRGEXIT")->log());
  EXPECT_EQ(r.Number("LEVEL2_1"), 8);
}

// A fault inside a box goes to the error handler; the menu still closes with
// the journal's screen put back and no hot key left bound.
TEST_F(MainMenuTest, AFaultInABoxLeavesTheJournalAsItWas) {
  Program r;
  Hooks(r.ctx()).menu_boxes[6] = [](Context& c, int y1, int x1, int y2, int x2) {
    DropDown box(c, y1, x1, y2, x2, {BoxLine::Prompt(" сохранить    "_cp)});
    if (box.Choose(1) != 0) ThrowEval(gen::kNoVar, "Variable does not exist", "SAVEARHIV");
  };
  std::string journal;
  r.Then("journal", [&] {
    journal = Grid(r);
    return Keys{key::kF10, key::kLeft, key::kEnter, key::kEnter};
  });
  r.Then("journal after the fault", [&] {
    EXPECT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(Grid(r), journal);
    EXPECT_TRUE(NoMenuKeysBound(r));
    EXPECT_EQ(r.ctx().vars().Find("LEVEL"), nullptr);
    return kLeave;
  });
  r.Go();
}

// The program's registration links the menu in: F10, F9, the boxes of this
// build and the about screen; F5 and F8 answer, by their subsystem or by the
// "not in this version" message.
TEST(MenuLinks, RegisterAllLinksTheMenuIn) {
  Context ctx(std::make_unique<HeadlessBackend>());
  FormulaEngine engine(ctx);
  RegisterAll(ctx, engine);
  const FeatureHooks& h = Hooks(ctx);
  for (int t : {1, 3, 5}) EXPECT_TRUE(h.menu_boxes[static_cast<std::size_t>(t)]) << t;
  EXPECT_TRUE(h.about);
  for (int k : {key::kF5, key::kF8, key::kF9, key::kF10}) EXPECT_TRUE(HasJournalKey(ctx, k)) << k;
  for (const char* fn : {"MENUMAIN", "MENUACCO", "MENUREGIM", "MENUINDEX", "ONKEYMENUP",
                         "OFKEYMENUP", "ONKEYMENUD", "OFKEYMENUD", "TUNE"})
    EXPECT_NE(ctx.functions().Find(fn), nullptr) << fn;
}

}  // namespace
}  // namespace velt::menu_test
