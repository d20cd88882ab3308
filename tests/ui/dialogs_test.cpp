#include "ui/dialogs/dialogs.h"

#include <gtest/gtest.h>

#include "runtime/console/key_codes.h"
#include "runtime/expr/eval_error.h"
#include "tests/ui/ui_fixture.h"

namespace velt {
namespace {

struct Rect {
  int top, left, bottom, right;
  friend bool operator==(const Rect&, const Rect&) = default;
};
std::ostream& operator<<(std::ostream& o, const Rect& r) {
  return o << "(" << r.top << "," << r.left << ")-(" << r.bottom << "," << r.right << ")";
}

// The cells that are no longer the '.' background: the box drawn so far.
Rect Extent(const CellGrid& g) {
  Rect r{99, 99, -1, -1};
  for (int y = 0; y < kScreenRows; ++y)
    for (int x = 0; x < kScreenCols; ++x)
      if (g[y][x].ch != '.') {
        r.top = std::min(r.top, y);
        r.left = std::min(r.left, x);
        r.bottom = std::max(r.bottom, y);
        r.right = std::max(r.right, x);
      }
  return r;
}

using DialogsTest = UiTest;

TEST_F(DialogsTest, DrawBoxExplodesFromTheCentreFrameByFrame) {
  struct Case {
    double y1, x1, y2, x2;
    std::vector<Rect> frames;
  } cases[] = {
      // Wider than high: four columns per row.
      {9, 26, 15, 51, {{11, 34, 13, 42}, {10, 30, 14, 46}, {9, 26, 15, 50}, {9, 26, 15, 51}}},
      // Higher than wide: five rows per column.
      {2, 10, 22, 14, {{7, 11, 17, 13}, {2, 10, 22, 14}}},
      {5, 5, 9, 9, {{6, 6, 8, 8}, {5, 5, 9, 9}}},
      // Half columns of a centred odd text: the edges reach the fraction, the
      // console truncates it.
      {9, 26.5, 15, 51.5, {{11, 35, 13, 43}, {10, 31, 14, 47}, {9, 27, 15, 51}, {9, 26, 15, 51}}},
  };
  for (const Case& c : cases) {
    FillScreen();
    screen->frames.clear();
    DRAWBOX(*ctx, c.y1, c.x1, c.y2, c.x2, "+-+|+-+| ");
    std::vector<Rect> got;
    for (const CellGrid& g : screen->frames) got.push_back(Extent(g));
    EXPECT_EQ(got, c.frames) << "box " << c.y1 << "," << c.x1 << " " << c.y2 << "," << c.x2;
  }
  // The full box: frame characters, the fill, the current colour, no shadow.
  EXPECT_EQ(Text(9, 26, 3), "+--");
  EXPECT_EQ(Text(12, 26, 3), "|  ");
  EXPECT_EQ(Attr(12, 30), Std(kCaller));
  EXPECT_EQ(Text(16, 28, 1), ".");
  EXPECT_EQ(Attr(16, 28), Std("w/n"));
}

TEST_F(DialogsTest, MessageBoxWithItsShadow) {
  FillScreen('x');
  MSGWRITE(*ctx, "Считаю..."_cp);
  const uint8_t box = Std(kCw);
  // Box rows 11 to 13, columns 32 to 44, the text from column 34 of row 12.
  EXPECT_EQ(Text(11, 31, 15), "x" + std::string(13, static_cast<char>(kBlock)) + "x");
  EXPECT_EQ(Text(12, 32, 13), std::string(1, static_cast<char>(kBlock)) + " " +
                                  std::string("Считаю..."_cp) + " " +
                                  std::string(1, static_cast<char>(kBlock)));
  EXPECT_EQ(Text(13, 32, 13), std::string(13, static_cast<char>(kBlock)));
  for (int c = 32; c <= 44; ++c) EXPECT_EQ(Attr(12, c), box) << c;
  // The shadow: row 14 columns 34 to 46 and columns 45, 46 of rows 12, 13 turn
  // light grey on black and keep their characters.
  for (int c = 34; c <= 46; ++c) EXPECT_EQ(Attr(14, c), 0x07) << c;
  for (int r = 12; r <= 13; ++r)
    for (int c = 45; c <= 46; ++c) EXPECT_EQ(Attr(r, c), 0x07) << r << "," << c;
  EXPECT_EQ(Text(14, 33, 15), std::string(15, 'x'));
  EXPECT_EQ(Text(12, 45, 2), "xx");
  // Outside the shadow the old colour stays.
  EXPECT_EQ(Attr(14, 33), Std("w/n"));
  EXPECT_EQ(Attr(14, 47), Std("w/n"));
  EXPECT_EQ(Attr(11, 45), Std("w/n"));
  EXPECT_EQ(Attr(15, 40), Std("w/n"));
  // Shown at once, and the caller's colour is back.
  EXPECT_EQ(screen->TextAt(12, 34, 9), "Считаю..."_cp);
  EXPECT_EQ(con().color().text, ParseColor(kCaller).text);
}

TEST_F(DialogsTest, ShadowSkipsCellsOffTheScreen) {
  FillScreen();
  BOXTENJ(*ctx, 20, 70, 24, 79, std::string(8, static_cast<char>(kBlock)) + " ");
  EXPECT_EQ(Attr(24, 72), Std(kCaller));  // the box's own bottom row stays
  EXPECT_EQ(Attr(21, 79), Std(kCaller));
  EXPECT_EQ(Attr(23, 69), Std("w/n"));
}

TEST_F(DialogsTest, QuestionScreen) {
  FillScreen();
  CellGrid shown{};
  At([&](const CellGrid& g) { shown = g; });
  Keys({key::kEsc});
  EXPECT_FALSE(YES_OR_NO(*ctx, "", "Сделать pачет?"_cp, 1));

  const std::string block(1, static_cast<char>(kBlock));
  // Box rows 9 to 15, columns 27 to 51; no title: the top edge is whole.
  EXPECT_EQ(Text(shown, 9, 26, 27), "." + std::string(25, static_cast<char>(kBlock)) + ".");
  EXPECT_EQ(Text(shown, 15, 27, 25), std::string(25, static_cast<char>(kBlock)));
  EXPECT_EQ(Text(shown, 11, 27, 25),
            block + "    " + std::string("Сделать pачет?"_cp) + "     " + block);
  EXPECT_EQ(Text(shown, 13, 34, 10), std::string(" Да   Нет "_cp));
  for (int c = 34; c < 38; ++c) EXPECT_EQ(shown[13][c].attr, Enh(kCfr)) << c;  // highlighted first
  for (int c = 39; c < 44; ++c) EXPECT_EQ(shown[13][c].attr, Std(kCfr)) << c;
  EXPECT_EQ(shown[11][32].attr, Std(kCfr));
  EXPECT_EQ(shown[9][27].attr, Std(kCfr));
  EXPECT_EQ(shown[16][40].attr, 0x07);  // shadow under the box
  EXPECT_EQ(shown[10][53].attr, 0x07);  // and to its right
  // The box stays after the answer; the caller's colour is back.
  EXPECT_EQ(Text(13, 39, 5), " Нет "_cp);
  EXPECT_EQ(con().color().text, ParseColor(kCaller).text);
}

TEST_F(DialogsTest, QuestionTitleOnTheTopEdgeInTitleColour) {
  CellGrid shown{};
  At([&](const CellGrid& g) { shown = g; });
  Keys({key::kEnter});
  EXPECT_TRUE(YES_OR_NO(*ctx, " В Ы Х О Д "_cp, "Завершить работу с программой?"_cp, 1));
  // 30 characters: box columns 19 to 59; the 11-character title from column 33.
  EXPECT_EQ(shown[9][19].ch, kBlock);
  EXPECT_EQ(shown[9][59].ch, kBlock);
  EXPECT_EQ(Text(shown, 9, 32, 13), std::string(1, static_cast<char>(kBlock)) +
                                        std::string(" В Ы Х О Д "_cp) +
                                        std::string(1, static_cast<char>(kBlock)));
  for (int c = 33; c < 44; ++c) EXPECT_EQ(shown[9][c].attr, Std(kCl)) << c;
  EXPECT_EQ(shown[9][44].attr, Std(kCfr));
  EXPECT_EQ(Text(shown, 11, 24, 30), "Завершить работу с программой?"_cp);
}

TEST_F(DialogsTest, QuestionAnswers) {
  struct Case {
    std::vector<int> keys;
    int first;
    bool want;
  } cases[] = {
      {{key::kEnter}, 1, true},
      {{key::kEnter}, 2, false},
      {{key::kRight, key::kEnter}, 1, false},
      {{key::kLeft, key::kPgDn}, 1, false},  // wraps to " Нет "
      {{key::kLeft, key::kEnter}, 2, true},
      {{Cp("Д"_cp)}, 2, true},
      {{Cp("н"_cp)}, 1, false},
      {{key::kEsc}, 1, false},
  };
  for (const Case& c : cases) {
    Keys(c.keys);
    EXPECT_EQ(YES_OR_NO(*ctx, "", "Новую каpточку?"_cp, c.first), c.want)
        << "first key " << c.keys[0] << ", first answer " << c.first;
    EXPECT_TRUE(screen->ScriptEmpty());
  }
}

TEST_F(DialogsTest, FragenRestoresTheScreenFromTheSingleSlot) {
  FillScreen();
  con().SetPos(3, 7);
  const CellGrid before = con().cells();
  bool box_up = false;
  At([&](const CellGrid& g) {
    box_up = Text(g, 11, 0, 80).find("Печатать?"_cp) != std::string::npos;
  });
  Keys({key::kEnter});
  EXPECT_TRUE(FRAGEN(*ctx, "", "Печатать?"_cp));
  EXPECT_TRUE(box_up);
  EXPECT_TRUE(con().cells() == before);
  EXPECT_EQ(con().Row(), 3);
  EXPECT_EQ(con().Col(), 7);
  EXPECT_FALSE(con().HasSavedScreen());
  EXPECT_TRUE(screen->screen() == before);  // shown, not only restored in the buffer
  EXPECT_EQ(con().color().text, ParseColor(kCaller).text);

  // A caller's own screen in the slot is lost: the question takes the slot
  // and restores what was on the screen when it was asked.
  con().SaveScreen();
  con().Write(0, 0, "changed");
  const CellGrid changed = con().cells();
  Keys({key::kEsc});
  EXPECT_FALSE(FRAGEN(*ctx, "", "Печатать?"_cp));
  con().RestoreScreen();  // nothing left to restore
  EXPECT_TRUE(con().cells() == changed);
}

TEST_F(DialogsTest, WarningWaitsForOneKeyAndRestores) {
  FillScreen();
  const CellGrid before = con().cells();
  CellGrid shown{};
  At([&](const CellGrid& g) { shown = g; });
  Keys({'x', 'y'});
  WARNWRITE(*ctx, "Текущий аpхив удалять  H Е Л Ь З Я !!!"_cp);
  // 38 characters: the text from column 20 of row 12, in the warning colour.
  EXPECT_EQ(Text(shown, 12, 20, 38), "Текущий аpхив удалять  H Е Л Ь З Я !!!"_cp);
  EXPECT_EQ(shown[12][20].attr, Std(kCw));
  EXPECT_EQ(shown[11][18].ch, kBlock);
  EXPECT_EQ(shown[13][58].ch, kBlock);
  EXPECT_EQ(shown[14][60].attr, 0x07);
  EXPECT_TRUE(con().cells() == before);
  EXPECT_FALSE(con().HasSavedScreen());
  EXPECT_EQ(con().color().text, ParseColor(kCaller).text);
  EXPECT_EQ(con().InKey(-1), 'y');  // exactly one key was taken
}

TEST(ZentstrTest, CentresWithTheOddBlankOnTheRight) {
  struct Case {
    double width;
    std::string text, want;
  } cases[] = {
      {10, "abc", "   abc    "},
      {10, "abcd", "   abcd   "},
      {3, "abcdef", "abcdef"},
      {4, "abcde", "abcde"},
      {5, "", "     "},
      {1, "a", "a"},
      {0, "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZENTSTR(c.width, c.text), c.want) << c.width << " '" << c.text << "'";
}

TEST_F(DialogsTest, MissingMemvarIsAnUndefinedVariable) {
  ctx->vars().Release("CW");
  try {
    MSGWRITE(*ctx, "x");
    FAIL() << "no error";
  } catch (const EvalError& e) {
    EXPECT_EQ(e.info().gen_code, gen::kNoVar);
    EXPECT_EQ(e.info().operation, "CW");
  }
  EXPECT_EQ(con().color().text, ParseColor(kCaller).text);
}

TEST_F(DialogsTest, ReachableFromStoredExpressions) {
  RegisterDialogFunctions(ctx->functions());
  for (const char* name :
       {"DRAWBOX", "TENJ", "BOXTENJ", "YES_OR_NO", "FRAGEN", "MSGWRITE", "WARNWRITE", "ZENTSTR"})
    EXPECT_TRUE(ctx->functions().Contains(name)) << name;
  EXPECT_EQ(ctx->EvalText("'[' + zentstr(10, 'abc') + ']'").str(), "[   abc    ]");
  Keys({key::kEnter});
  EXPECT_TRUE(ctx->EvalText("yes_or_no('', 'Q?', 1)").log());
  ctx->EvalText("msgwrite('Hi')");
  EXPECT_EQ(Text(12, 38, 2), "Hi");
}

}  // namespace
}  // namespace velt
