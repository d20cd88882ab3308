// F5 on the standard installation: the computation-table editor, its
// columns, in-place edits, insertion and deletion, and printing.
#include <fstream>

#include "month_fixture.h"
#include "ui/format/value_format.h"
#include "ui/hooks/feature_hooks.h"

namespace velt::month_test {
namespace {

// Longer than the 50 characters the formula column shows, so its row tests the cut.
const std::string kLong =
    "am = inr(norma*debet/12)/100; ost = debet-kredit; iif(ost, 0, iif(ost-am, ost, am))";

// The month's table is given three formulas, then a test queues steps with Then and ThenKeys: a
// Then step checks the state and returns the keys to press next. The queued steps are played by
// Run, so Come, which reads the file from disk, is called after it to see what was stored.
class ComeTableTest : public MonthTest {
 protected:
  void SetUp() override {
    MonthTest::SetUp();
    SetFormulas({{"", 0, 0, "a = inr(debet*15/1200); iif(a, 0, a)"},
                 {"KREDIT", 20, 2, "kredit+summa"},
                 {"", 0, 0, kLong}});
  }
  Table Come() { return ReadWhole(Month("2026.12/come.vlt")); }
  static std::string Name(const Table& t, std::size_t r) {
    std::string s = t.rows[r][static_cast<std::size_t>(t.Col("NAME"))];
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

TEST_F(ComeTableTest, TheTableIsListedWithItsFormulasTranslatedAndCut) {
  Copy c;
  c.ThenKeys({key::kF5});
  c.Then([&] {
    EXPECT_EQ(c.Text(0, 23, 32), " Т А Б Л И Ц А  Р А С Ч Е Т О В "_cp);
    const std::string head = c.Text(1, 0, 80);
    for (std::string_view h : {"Имя"_cp, "Дебет"_cp, "Кpедит"_cp, "Фоpмула pасчета"_cp})
      EXPECT_NE(head.find(h), std::string::npos) << c.screen->RowUtf8(1);
    EXPECT_EQ(c.Text(2, 1, 3), "───"_cp);
    EXPECT_NE(c.Text(3, 0, 80).find("A=INR(DEBET*15/1200);IIF(A,0,A)"), std::string::npos)
        << c.screen->RowUtf8(3);
    EXPECT_NE(c.Text(4, 0, 80).find("KREDIT"), std::string::npos);
    // Cut after the 50th stored character, then blanks removed.
    const std::string cut = TRANSLATE(kLong.substr(0, 50));
    EXPECT_NE(c.Text(5, 0, 80).find(cut + " "), std::string::npos) << c.screen->RowUtf8(5);
    EXPECT_EQ(c.Text(24, 10, 6), "МЕНЮ: "_cp);
    EXPECT_NE(c.Text(24, 0, 80).find("EnterВвод INSВставить DELУдалить F5Печать ESCВыход F1Помощь"_cp),
              std::string::npos) << c.screen->RowUtf8(24);
    return Keys{key::kEsc};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Здание механического цеха"_cp)) << "the journal is back";
    return kLeave;
  });
  Run(c);
  EXPECT_EQ(Come().rows.size(), 3u);
}

// A window that changes its size while the table is open: the table is
// drawn again to the new size, on the row it was on.
TEST_F(ComeTableTest, AResizeDrawsTheTableToTheNewSize) {
  Copy c;
  c.ThenKeys({key::kF5, key::kDown});
  c.Then([&] {
    c.screen->PushResize(30, 100);
    return Keys{key::kF2};  // a key the table does not use, read before the resize
  });
  c.Then([&] {
    EXPECT_EQ(c.Text(29, 10, 6), "МЕНЮ: "_cp);
    EXPECT_EQ(c.Text(3, 99, 1), "\xDB");
    EXPECT_NE(c.Text(4, 0, 100).find("KREDIT"), std::string::npos) << c.screen->RowUtf8(4);
    return Keys{key::kEsc};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Здание механического цеха"_cp)) << "the journal is back";
    return kLeave;
  });
  Run(c);
}

// A letter typed on the name starts its edit with that letter; Ins puts a
// blank record before or after the current one; Del removes one for good.
TEST_F(ComeTableTest, CellsAreEditedInPlaceAndRowsInsertedAndDeleted) {
  Copy c;
  c.ThenKeys({key::kF5});
  c.ThenKeys({'S', 'A', 'L', 'D', 'O', key::kEnter});
  c.ThenKeys({key::kRight, '5', key::kEnter});
  c.ThenKeys({key::kIns});
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Вставить стpоку?"_cp));
    return Keys{key::kEnter};  // " До"
  });
  // The order is now blank, SALDO, KREDIT, long formula. Down goes to SALDO, and inserting after
  // it makes the new blank record 3, which is the one deleted next.
  c.ThenKeys({key::kDown, key::kIns});
  c.ThenKeys({key::kRight, key::kEnter});  // "После"
  c.Then([&] {
    EXPECT_EQ(c.ctx->area().RecNo(), 3u);
    return Keys{key::kDel};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Текущую запись?"_cp));
    return Keys{key::kLeft, key::kEnter};
  });
  c.Then([&] {
    EXPECT_EQ(c.ctx->area().RecNo(), 1u) << "the browse starts again from the first record";
    return Keys{key::kEsc};
  });
  c.Then([&] { return kLeave; });
  Run(c);
  const Table t = Come();
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_EQ(Name(t, 0), "");
  EXPECT_EQ(Name(t, 1), "SALDO");
  EXPECT_EQ(t.Num(1, "DEBET"), 5);
  EXPECT_EQ(Name(t, 2), "KREDIT");
  EXPECT_EQ(t.Num(3, "DEBET"), 0);
  // The stored text keeps its small letters and blanks; the translation is for display.
  EXPECT_NE(t.rows[3][static_cast<std::size_t>(t.Col("SUMMA"))].find("am = inr"), std::string::npos);
}

TEST_F(ComeTableTest, F5PrintsThroughTheTablePrintOrSaysItIsMissing) {
  // Declared before c, and so destroyed after it, because the hook set below in its context refers
  // to them.
  std::vector<std::string> fields, titles;
  std::string title;
  Copy c;
  // With the hook empty, F5 has to show a message. The next step fills the hook while the table is
  // still open, so F5 has to look at it again on the second press.
  Hooks(*c.ctx).dblpt1 = nullptr;
  c.ThenKeys({key::kF5});
  c.ThenKeys({key::kF5});
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Печать таблицы не подключена"_cp));
    Hooks(*c.ctx).dblpt1 = [&](Context& ctx, const std::vector<std::string>& f,
                               const std::vector<std::string>& h, std::string_view t) {
      // The hook is given no area number, so area 8 has to be the current one when it is called.
      EXPECT_EQ(ctx.areas().current_number(), 8);
      fields = f, titles = h, title = std::string(t);
      return true;
    };
    return Keys{key::kEnter, key::kF5};
  });
  c.ThenKeys({key::kEsc});
  c.Then([&] { return kLeave; });
  Run(c);
  // The fourth column is an expression that cuts before it translates, as on the screen, so stored
  // blanks count toward the 50.
  EXPECT_EQ(fields, (std::vector<std::string>{"NAME", "DEBET", "KREDIT", "translate(substr(SUMMA,1,50))"}));
  EXPECT_EQ(titles.size(), 4u);
  EXPECT_EQ(title, " Т А Б Л И Ц А  Р А С Ч Е Т О В "_cp);
}

// The formula is edited in the editor window: Enter opens it on the text, a
// letter opens it without typing itself; what the editor returns is stored.
TEST_F(ComeTableTest, TheFormulaIsEditedInTheEditor) {
  Copy c;
  c.ThenKeys({key::kF5});
  c.ThenKeys({key::kRight, key::kRight, key::kRight, key::kEnter});
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "a = inr(debet*15/1200); iif(a, 0, a)"_cp)) << c.screen->ScreenUtf8();
    // Esc closes the editor and keeps the text, so it does not cancel: the +1 typed at the end is
    // stored.
    return Keys{key::kEnd, '+', '1', key::kEsc};
  });
  // The cursor is still in the formula column, so Down and a letter open the second formula. The q
  // is used up by opening, and Esc gives the text back unchanged.
  c.ThenKeys({key::kDown, 'q'});
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "kredit+summa"_cp)) << c.screen->ScreenUtf8();
    return Keys{key::kEsc};
  });
  c.Then([&] {
    EXPECT_NE(c.Text(3, 0, 80).find("IIF(A,0,A)+1"), std::string::npos) << c.screen->RowUtf8(3);
    return Keys{key::kEsc};
  });
  c.Then([&] { return kLeave; });
  Run(c);
  const Table t = Come();
  auto summa = [&](std::size_t r) {
    std::string s = t.rows[r][static_cast<std::size_t>(t.Col("SUMMA"))];
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  EXPECT_EQ(summa(0), "a = inr(debet*15/1200); iif(a, 0, a)+1");
  EXPECT_EQ(summa(1), "kredit+summa");
}

// F5 through the table print of the print engine: lpt1.txt of the working
// directory (the printer when VELT_LPT1 is unset) gets the grid.
TEST_F(ComeTableTest, F5PrintsTheTableToThePrinter) {
  ::unsetenv("VELT_LPT1");
  Copy c;
  c.ThenKeys({key::kF5});
  c.ThenKeys({key::kF5});
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Печатать?"_cp)) << c.screen->ScreenUtf8();
    return Keys{key::kEnter};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Печать окончена"_cp)) << c.screen->ScreenUtf8();
    return Keys{key::kSpace};
  });
  c.Then([&] {
    EXPECT_FALSE(ScreenHas(c, "Печать окончена"_cp));
    EXPECT_TRUE(ScreenHas(c, " Т А Б Л И Ц А  Р А С Ч Е Т О В "_cp));
    return Keys{key::kEsc};
  });
  c.Then([&] { return kLeave; });
  Run(c);
  std::ifstream in(dir / "lpt1.txt", std::ios::binary);
  std::string printed((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(printed.find("Т А Б Л И Ц А  Р А С Ч Е Т О В"), std::string::npos) << printed;
  EXPECT_NE(printed.find("A=INR(DEBET*15/1200);IIF(A,0,A)"), std::string::npos) << printed;
  EXPECT_NE(printed.find("KREDIT"), std::string::npos);
}

}  // namespace
}  // namespace velt::month_test
