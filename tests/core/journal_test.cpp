// The journal on the sample installation: its screen, Space marks with the
// counter, the exit question, the key table and the menus' command protocol.
#include "core/journal.h"

#include "core/journal_keys.h"
#include "core/start_up.h"
#include "core_fixture.h"
#include "runtime/console/key_codes.h"

namespace velt {
namespace {

constexpr char kBlock = '\xDB';
constexpr char kMark = '\x10';
const uint8_t kC = ParseColor("w+/b,n/w,,,n/w").standard;
const uint8_t kCL = ParseColor("n/w").standard;

using Keys = std::vector<int>;
const Keys kLeave = {key::kEsc, key::kEnter};

class JournalTest : public CoreTest {
 protected:
  void SetUp() override { Install(); }
  WorkArea& Assets(Copy& c) { return c.ctx->areas().area(1); }
};

TEST_F(JournalTest, ScreenAsLaidOut) {
  Copy c;
  c.Then([&] {
    // Frame, title and period title on row 0.
    EXPECT_EQ(c.Text(0, 0, 29), std::string(29, kBlock));
    EXPECT_EQ(c.Text(0, 29, 19), " В Е Д О М О С Т Ь "_cp);
    EXPECT_EQ(c.Attr(0, 29), kCL);
    EXPECT_EQ(c.Attr(0, 28), kC);
    EXPECT_EQ(c.Text(0, 48, 16), std::string(16, kBlock));
    EXPECT_EQ(c.Text(0, 64, 14), "ДЕКАБРЬ 2026г."_cp);
    EXPECT_EQ(c.Attr(0, 64), kCL);
    EXPECT_EQ(c.Attr(0, 77), kCL);
    EXPECT_EQ(c.Text(0, 78, 2), std::string(2, kBlock));
    EXPECT_EQ(c.Attr(0, 78), kC);
    // Sides of the frame.
    for (int r = 1; r <= 23; ++r) {
      EXPECT_EQ(c.Text(r, 0, 1)[0], kBlock) << r;
      EXPECT_EQ(c.Text(r, 79, 1)[0], kBlock) << r;
    }
    // Bottom row: counter blocks (nothing marked), the help and menu labels.
    EXPECT_EQ(c.Text(24, 0, 51), std::string(51, kBlock));
    EXPECT_EQ(c.Text(24, 51, 12), std::string(" F1-Помощь "_cp) + std::string(1, kBlock));
    EXPECT_EQ(c.Attr(24, 2), kC);
    EXPECT_EQ(c.Attr(24, 15), kC);
    EXPECT_EQ(c.Text(24, 63, 15), "║ F10-М Е Н Ю ║"_cp);
    EXPECT_EQ(c.Attr(24, 63), kCL);
    EXPECT_EQ(c.Attr(24, 77), kCL);
    EXPECT_EQ(c.Text(24, 78, 2), std::string(2, kBlock));
    // The browse inside the frame: headings, then the first assets with the
    // mark column first.
    EXPECT_NE(c.Text(1, 1, 78).find("Инв.№"_cp), std::string::npos);
    EXPECT_NE(c.Text(1, 1, 78).find("Наименование"_cp), std::string::npos);
    EXPECT_EQ(c.Text(3, 1, 1), " ");
    EXPECT_NE(c.Text(3, 1, 78).find("1001"), std::string::npos);
    EXPECT_NE(c.Text(3, 1, 78).find("Здание механического цеха"_cp), std::string::npos);
    EXPECT_NE(c.Text(21, 1, 78).find_first_of("0123456789"), std::string::npos);
    return kLeave;
  });
  VELT_B(*c.ctx, Value::Char(""));
}

TEST_F(JournalTest, SpaceTogglesMarksAndTheCounterFollows) {
  Copy c;
  const Keys down_marking = {key::kSpace, key::kDown, key::kSpace, key::kDown, key::kSpace};
  c.ThenKeys(down_marking);
  c.Then([&] {
    EXPECT_EQ(c.Text(24, 2, 14), std::string("Помечено 3"_cp) + std::string(4, kBlock));
    EXPECT_EQ(c.Attr(24, 2), kCL);
    EXPECT_EQ(c.Attr(24, 11), kCL);
    EXPECT_EQ(c.Attr(24, 12), kC);
    for (int r = 3; r <= 5; ++r) EXPECT_EQ(c.Text(r, 1, 1)[0], kMark) << r;
    EXPECT_EQ(c.Text(6, 1, 1), " ");
    EXPECT_EQ(c.ctx->vars().Find("MARK")->num(), 3);
    WorkArea& a = Assets(c);
    for (uint32_t rec : {1u, 2u, 3u, 4u}) {
      a.Goto(rec);
      EXPECT_EQ(a.Deleted(), rec <= 3) << rec;
    }
    a.Goto(3);  // back where the journal stands
    return Keys{key::kSpace, key::kUp, key::kSpace, key::kUp, key::kSpace};
  });
  c.Then([&] {
    EXPECT_EQ(c.Text(24, 2, 14), std::string(14, kBlock));
    EXPECT_EQ(c.Attr(24, 2), kC);
    EXPECT_EQ(c.ctx->vars().Find("MARK")->num(), 0);
    for (int r = 3; r <= 5; ++r) EXPECT_EQ(c.Text(r, 1, 1), " ") << r;
    return kLeave;
  });
  VELT_B(*c.ctx, Value::Char(""));
}

TEST_F(JournalTest, SpaceOnAMarkLeftByAnInterruptedRunKeepsTheCounterAtZero) {
  // The run counted no mark: removing an old one cannot make the count
  // negative ("Помечено -1"), and the next Space counts from 0 again.
  WithTable((period / "velt.dbf").string(), [](WorkArea& a) {
    ASSERT_TRUE(a.Goto(1).ok());
    ASSERT_TRUE(a.Delete().ok());
  });
  Copy c;
  c.ThenKeys({key::kSpace});
  c.Then([&] {
    EXPECT_EQ(c.ctx->vars().Find("MARK")->num(), 0);
    EXPECT_EQ(c.Text(24, 2, 14), std::string(14, kBlock));
    EXPECT_EQ(c.Text(3, 1, 1), " ");
    return Keys{key::kSpace};
  });
  c.Then([&] {
    EXPECT_EQ(c.ctx->vars().Find("MARK")->num(), 1);
    EXPECT_EQ(c.Text(24, 2, 14), std::string("Помечено 1"_cp) + std::string(4, kBlock));
    return kLeave;
  });
  VELT_B(*c.ctx, Value::Char(""));
}

TEST_F(JournalTest, SpaceOnAnEmptyJournalMarksNothing) {
  WithTable((period / "velt.dbf").string(), [](WorkArea& a) { ASSERT_TRUE(a.Zap().ok()); });
  Copy c;
  c.ThenKeys({key::kSpace});
  c.Then([&] {
    EXPECT_EQ(c.ctx->vars().Find("MARK")->num(), 0);
    EXPECT_EQ(c.Text(24, 2, 14), std::string(14, kBlock));
    return kLeave;
  });
  VELT_B(*c.ctx, Value::Char(""));
}

// The exit question: "Нет" (by the arrow or by Esc) keeps the journal on its
// record; "Да" ends the run with the asset table closed.
TEST_F(JournalTest, ExitQuestion) {
  Copy c;
  c.ThenKeys({key::kDown, key::kDown, key::kEsc});
  c.Then([&] {
    EXPECT_NE(c.Text(9, 26, 30).find("В Ы Х О Д"_cp), std::string::npos);
    EXPECT_NE(c.Text(11, 20, 40).find("Завершить работу с программой?"_cp), std::string::npos);
    return Keys{key::kRight, key::kEnter};
  });
  c.Then([&] {
    EXPECT_EQ(Assets(c).RecNo(), 3u);
    EXPECT_NE(c.Text(5, 1, 78).find("1003"), std::string::npos);
    return Keys{key::kEsc, key::kEsc};
  });
  c.Then([&] {
    EXPECT_EQ(Assets(c).RecNo(), 3u);
    EXPECT_TRUE(c.ctx->vars().Find("PRGEXIT")->log());
    return Keys{key::kEsc, key::kEnter};
  });
  VELT_B(*c.ctx, Value::Char(""));
  EXPECT_FALSE(c.ctx->vars().Find("PRGEXIT")->log());
  EXPECT_FALSE(Assets(c).used());
  // Shut-down: the screen cleared in w/n, the cursor shown again.
  EXPECT_EQ(c.Text(0, 0, 80), std::string(80, ' '));
  EXPECT_EQ(c.Attr(12, 40), 0x07);
  EXPECT_EQ(c.screen->cursor_shape(), 1);
  EXPECT_EQ(RecordCount((period / "velt.dbf").string()), 32u);
}

// A key without an action in the table does nothing; a menu that hands a
// command back (LAST_USER, RETR_USER) has it performed once, ahead of the Esc
// that closed the menus.
TEST_F(JournalTest, KeyTableAndMenuCommandProtocol) {
  Copy c;
  std::vector<std::string> ran;
  AddJournalKey(*c.ctx, key::kF10, [&](Context& ctx) {
    ran.push_back("menu");
    ctx.vars().Assign("LAST_USER", Value::Int(key::kF4));
    ctx.vars().Assign("RETR_USER", Value::Bool(true));
    ctx.console().SetLastKey(key::kEsc);
  });
  AddJournalKey(*c.ctx, key::kF4, [&](Context& ctx, int column) {
    ran.push_back("F4 in column " + std::to_string(column));
    ctx.vars().Assign("RETR", Value::Int(2));
  });
  c.ThenKeys({key::kF2, key::kRight, key::kF10});  // F2: no journal action
  c.Then([&] {
    EXPECT_EQ(ran, (std::vector<std::string>{"menu", "F4 in column 2"}));
    EXPECT_TRUE(c.ctx->vars().Find("PRGEXIT")->log());
    return kLeave;
  });
  VELT_B(*c.ctx, Value::Char(""));
}

TEST(JournalKeyTable, Order) {
  JournalKeys keys;
  for (int k : {key::kEsc, int{'+'}, key::kF3, key::kIns, int{'x'}})
    keys.Add(k, [](Context&, int) {});
  keys.Add(key::kSpace, [](Context&, int) {});
  EXPECT_EQ(keys.Keys(), (std::vector<int>{key::kSpace, key::kIns, key::kF3, '+', 'x', key::kEsc}));
  EXPECT_EQ(keys.Find(0, 'x'), keys.Find('x', key::kEsc));
  EXPECT_EQ(keys.Find(0, key::kF9), nullptr);
}

// The menus' hot keys: the command is recorded and one Esc per open level
// closes the menus.
TEST_F(JournalTest, HotKeyHandlersCloseTheOpenLevels) {
  Copy c;
  ProcScope journal(*c.ctx, "JOURFUNC");
  journal.Private("LAST_USER", Value::Int(0));
  journal.Private("RETR_USER", Value::Bool(false));
  struct Case {
    void (*handler)(Context&);
    int level;
    int code;
  } cases[] = {{&DELKEY, 2, key::kDel}, {&F4KEY, 1, key::kF4}, {&SPACEKEY, 2, ' '},
               {&PLUSKEY, 1, '+'},      {&MINUSKEY, 2, '-'},   {&INSKEY, 1, key::kIns}};
  for (const Case& k : cases) {
    ProcScope menu(*c.ctx, "MENUMAIN");
    menu.Private("LEVEL", Value::Int(k.level));
    c.ctx->vars().Assign("RETR_USER", Value::Bool(false));
    k.handler(*c.ctx);
    EXPECT_EQ(c.ctx->vars().Find("LAST_USER")->num(), k.code);
    EXPECT_TRUE(c.ctx->vars().Find("RETR_USER")->log());
    for (int i = 0; i < k.level; ++i) EXPECT_EQ(c.con().InKey(-1), key::kEsc) << k.code;
    EXPECT_EQ(c.con().InKey(-1), 0) << k.code;
  }
  RIGHTKEYME(*c.ctx);
  for (int expected : {key::kEsc, key::kRight, key::kEnter}) EXPECT_EQ(c.con().InKey(-1), expected);
  LEFTKEYMEN(*c.ctx);
  for (int expected : {key::kEsc, key::kLeft, key::kEnter}) EXPECT_EQ(c.con().InKey(-1), expected);
}

TEST_F(JournalTest, TitleScreenUntilAKey) {
  Copy c;
  INITVARS(*c.ctx);
  INITCOLOR(*c.ctx, Value::Char(""));
  c.con().SetColor("w/b");
  c.con().Clear();
  const uint8_t kCT = ParseColor("gr+/gr").standard;
  c.Then([&] {
    EXPECT_EQ(c.Text(3, 6, 68),
              "   ╓────────────────────────────────────────────────────────────╖   "_cp);
    EXPECT_EQ(c.Text(6, 6, 68), std::string(" │"_cp) + std::string(28, ' ') +
                                    std::string("В Е Л Т"_cp) + std::string(29, ' ') +
                                    std::string("│ "_cp));
    EXPECT_EQ(c.Text(8, 6, 68),
              " │                         Версия 10.96                           │ "_cp);
    EXPECT_EQ(c.Text(12, 6, 68),
              std::string(" │"_cp) + std::string(64, ' ') + std::string("│ "_cp));
    EXPECT_EQ(c.Text(21, 6, 68),
              "   ╙────────────────────────────────────────────────────────────╜   "_cp);
    EXPECT_EQ(c.Attr(10, 6), kCT);
    // The shadow: the row under the box and two columns right of it.
    EXPECT_EQ(c.Attr(22, 8), 0x07);
    EXPECT_EQ(c.Attr(22, 75), 0x07);
    EXPECT_EQ(c.Attr(12, 74), 0x07);
    EXPECT_EQ(c.Attr(22, 7), 0x17);  // the screen's own colour
    EXPECT_EQ(c.Attr(3, 74), 0x17);
    return Keys{'x'};
  });
  DRAWTITLE(*c.ctx);
  c.con().Refresh();
  EXPECT_EQ(c.Text(6, 0, 80), std::string(80, ' '));
  EXPECT_EQ(c.con().color().standard, 0x17);
  EXPECT_EQ(c.Attr(22, 8), 0x17);
}

}  // namespace
}  // namespace velt
