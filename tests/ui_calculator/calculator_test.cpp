// The calculator through the headless console: its window, F10, F8, F4, the
// moves, the kept expression, wrong and empty expressions, Tab everywhere.
#include "ui/calculator/calculator.h"

#include "formula/formula_engine.h"
#include "runtime/console/key_codes.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/get_read.h"
#include "runtime/widgets/pick_list.h"
#include "tests/ui_editor/editor_fixture.h"
#include "ui/editor/ed.h"

namespace velt {
namespace {

// The start position: Y = 10, X = 20.
constexpr int kY = 10, kX = 20;

// Each test queues keys and screen checks first, then calls CALCULATOR or a widget that Tab opens
// it from; the queued script plays during that call. After it returns, the test reads the kept
// expression, the position and any typed-ahead keys.
class CalculatorTest : public EditorTest {
 protected:
  // The base class has already built the context when the engine binds to it.
  CalculatorTest() : engine(*ctx) {
    engine.INITFORMUL();
    INITCALC(*ctx);
  }
  // Find is dereferenced directly, so STR_CALC must exist; it holds the expression that is kept
  // between two calls of CALCULATOR.
  std::string StrCalc() { return ctx->vars().Find("STR_CALC")->str(); }
  int Var(std::string_view name) { return static_cast<int>(ctx->vars().Find(name)->num()); }
  // The result line, trimmed.
  std::string Result(int y = kY, int x = kX) {
    std::string r = Text(y + 5, x + 1, 40);
    // On a blank line find_first_not_of gives npos, so this erases everything; the next line then
    // gets npos + 1 = 0 and leaves the string empty. That is how a cleared result compares equal
    // to "".
    r.erase(0, r.find_first_not_of(' '));
    r.erase(r.find_last_not_of(' ') + 1);
    return r;
  }
  // The title sits on the frame's top row, one above the expression, so the defaults 10, 20 read
  // row 9 from column 30.
  bool Open(int y = kY, int x = kX) { return U(y - 1, x + 10, 23) == " К А Л Ь К У Л Я Т О Р "; }
  // As a member of the derived class it is destroyed before the UiTest destructor resets the
  // context it was built on.
  FormulaEngine engine;
};

TEST_F(CalculatorTest, WindowAndF10ShowsTheValueRightAligned) {
  FillScreen();
  // An unusual cursor position, so that the checks on Row and Col at the end prove it was restored
  // and not merely left at a default.
  con().SetPos(3, 7);
  Type("2+3");
  Keys({key::kF10});
  Stage([&] {
    EXPECT_TRUE(Open());
    EXPECT_EQ(U(kY + 4, kX + 12, 19), " Р Е З У Л Ь Т А Т ");
    EXPECT_EQ(U(kY + 6, kX, 41), "F4-Чистить│F8-Буфер│F10-Считать│ESC-Выход");
    EXPECT_EQ(Attr(kY + 6, kX), Std(kCl));
    EXPECT_EQ(Text(kY - 1, kX - 1, 1)[0], static_cast<char>(kBlock));
    EXPECT_EQ(Text(kY + 6, kX + 41, 1)[0], static_cast<char>(kBlock));
    EXPECT_EQ(Attr(kY + 7, kX + 5), 0x07) << "shadow";
    EXPECT_EQ(Text(kY, kX, 4), "2+3 ");
    EXPECT_EQ(Attr(kY, kX), Std(kCfr));
    // The number as the console writes it: right-aligned in its width.
    EXPECT_EQ(Result(), "5");
    // Trimming hides where the number stands; a blank in the first cell of the result line shows
    // that the 5 is not left-aligned.
    EXPECT_EQ(Text(kY + 5, kX + 1, 1), " ");
    EXPECT_EQ(screen->cursor_shape(), 1);
  });
  Keys({key::kEsc});
  // The cursor is turned off before the call, so shape 1 inside the window and 0 afterwards show
  // that it is switched on and then put back.
  con().SetCursor(0);
  const std::string color = con().color().text;
  CALCULATOR(*ctx);
  EXPECT_EQ(StrCalc(), "2+3");
  EXPECT_EQ(Text(kY, kX, 3), "...") << "the screen underneath is back";
  EXPECT_EQ(con().Row(), 3);
  EXPECT_EQ(con().Col(), 7);
  EXPECT_EQ(con().cursor(), 0);
  EXPECT_EQ(con().color().text, color);
  EXPECT_FALSE(ctx->vars().Find("CALLCALC")->log());
}

TEST_F(CalculatorTest, F8TypesTheValueIntoTheInputUnderneath) {
  // A GET of a numeric value: Tab opens the calculator over it; F8 types "5"
  // (no blanks) as the first key, which replaces the old value.
  Value v = Value::Num(123, 6, 0);
  Keys({key::kTab});
  Type("10/2");
  Keys({key::kF8});
  Stage([&] {
    EXPECT_FALSE(Open());
    EXPECT_EQ(Text(3, 10, 6), "5     ") << "typed as the first key of the field";
  });
  // Only the Enter is queued by hand for the field; the 5 before it comes from F8, so 123 becomes
  // 5 and not 1235 or 5123.
  Keys({key::kEnter});
  EditValue(*ctx, 3, 10, v);
  EXPECT_EQ(v.num(), 5);
  EXPECT_EQ(StrCalc(), "10/2");
}

TEST_F(CalculatorTest, ReopeningShowsTheLastExpressionWithItsValue) {
  // No F10 is pressed in either session: Esc alone keeps the text, and the second opening works
  // out 42 from it.
  Type("7*6");
  Keys({key::kEsc});
  CALCULATOR(*ctx);
  Idle();
  Stage([&] {
    EXPECT_EQ(Text(kY, kX, 4), "7*6 ");
    EXPECT_EQ(Result(), "42");
  });
  Keys({key::kEsc});
  CALCULATOR(*ctx);
  EXPECT_EQ(StrCalc(), "7*6");
}

TEST_F(CalculatorTest, F4ClearsTheExpressionAndTheResult) {
  // Moving right before typing must leave no trace: the F4 that follows has to bring the cursor
  // back to the first cell, not just blank the text.
  Keys({key::kRight, key::kRight});
  Type("1+1");
  Keys({key::kF10, key::kF4});
  Stage([&] {
    EXPECT_EQ(Text(kY, kX, 41), std::string(41, ' '));
    EXPECT_EQ(Result(), "");
    EXPECT_EQ(con().Row(), kY);
    EXPECT_EQ(con().Col(), kX);
  });
  // Had F4 cleared only the screen, the kept expression would still contain 1+1 here.
  Type("9");
  Keys({key::kEsc});
  CALCULATOR(*ctx);
  EXPECT_EQ(StrCalc(), "9");
}

TEST_F(CalculatorTest, AnExpressionOverSeveralLinesIsOneLine) {
  Type("2 +");
  Keys({key::kEnter});
  Type("3*4");
  Keys({key::kF10});
  Stage([&] { EXPECT_EQ(Result(), "14"); });
  Keys({key::kEsc});
  CALCULATOR(*ctx);
  // The line break stays in the kept text as CR LF, though the evaluation reads across it: 2 + 3*4
  // = 14.
  EXPECT_EQ(StrCalc(), "2 +\r\n3*4");
}

TEST_F(CalculatorTest, AWrongExpressionShowsTheErrorBoxAndTheCalculatorStaysOpen) {
  // Both evaluating keys must fail alike. Each round starts from an empty STR_CALC, as the 2 kept
  // by the round before would otherwise stand in the new expression.
  for (int key_used : {key::kF10, key::kF8}) {
    FillScreen();
    ctx->vars().SetPublic("STR_CALC", Value::Char(""));
    Type("2+*");
    Keys({key_used});
    Stage([&] {
      EXPECT_NE(GridRowText(con().cells(), 10).find(FormulaErrorTitle()), std::string::npos)
          << GridRowUtf8(con().cells(), 10);
    });
    Keys({' '});  // the box goes with any key
    Stage([&] {
      EXPECT_TRUE(Open());
      EXPECT_EQ(Text(kY, kX, 4), "2+* ");
      // After a wrong expression the result line shows 0, unlike an empty expression, which leaves
      // it blank.
      EXPECT_EQ(Result(), "0");
    });
    Keys({key::kBackspace, key::kF8});  // "2+" is wrong as well: the box again
    // The blank closes the second box, Backspace turns "2+" into "2", and F8 now succeeds and
    // closes the calculator.
    Keys({' ', key::kBackspace, key::kF8});
    CALCULATOR(*ctx);
    EXPECT_EQ(StrCalc(), "2") << key_used;
    EXPECT_EQ(con().NextKey(), '2') << "only the right value is typed";
    // Keys left waiting would be read by the next round's calculator ahead of its script.
    con().ClearTypeAhead();
  }
}

TEST_F(CalculatorTest, AnEmptyExpressionIsNotEvaluated) {
  Type("  ");
  // Blanks and a line break together still count as empty, so F10 writes no 0 and shows no error
  // box.
  Keys({key::kEnter, key::kF10});
  Stage([&] { EXPECT_EQ(Result(), ""); });
  Keys({key::kF8});
  CALCULATOR(*ctx);
  EXPECT_EQ(con().NextKey(), 0) << "nothing typed";
}

TEST_F(CalculatorTest, AltArrowsMoveTheWindowButNeverOffTheScreen) {
  // Start, key and expected place. The limits are Y 1 to 17 and X 1 to 36; the last two cases
  // start one step away from a limit in Y and must still reach it.
  struct Case {
    int y, x, key, want_y, want_x;
  } cases[] = {
      {kY, kX, key::kAltUp, kY - 1, kX},   {kY, kX, key::kAltDown, kY + 1, kX},
      {kY, kX, key::kAltLeft, kY, kX - 1}, {kY, kX, key::kAltRight, kY, kX + 1},
      {1, kX, key::kAltUp, 1, kX},       // the frame on row 0
      {17, kX, key::kAltDown, 17, kX},   // the shadow on row 24
      {kY, 1, key::kAltLeft, kY, 1},     // the frame in column 0
      {kY, 36, key::kAltRight, kY, 36},  // the shadow in column 79
      {2, 35, key::kAltUp, 1, 35},         {16, 2, key::kAltDown, 17, 2},
  };
  for (const Case& c : cases) {
    FillScreen();
    ctx->vars().SetPublic("Y_CALC", Value::Int(c.y));
    ctx->vars().SetPublic("X_CALC", Value::Int(c.x));
    Type("1");
    Keys({c.key});
    Stage([&, c] {
      EXPECT_TRUE(Open(c.want_y, c.want_x)) << c.y << "," << c.x << " key " << c.key;
      // The old place is the screen underneath again where the window left it.
      if (c.want_y < c.y) {
        // Moving up from Y = 10 puts the new shadow on row 16, so row 17, where the old one lay,
        // must show the dots again.
        EXPECT_EQ(Text(c.y + 7, c.x + 2, 3), "...");
      }
      if (c.want_x > c.x) {
        // Moving right puts the new frame in column X, which frees the old frame's column X - 1.
        EXPECT_EQ(Text(c.y, c.x - 1, 1), ".");
      }
      EXPECT_EQ(Text(c.want_y, c.want_x, 1), "1");
    });
    Type("2");  // editing goes on at the saved position
    Keys({key::kEsc});
    CALCULATOR(*ctx);
    // The new place is kept in the public variables, so the next opening would start from there.
    EXPECT_EQ(Var("Y_CALC"), c.want_y);
    EXPECT_EQ(Var("X_CALC"), c.want_x);
    EXPECT_EQ(StrCalc(), "12") << c.y << "," << c.x;
    ctx->vars().SetPublic("STR_CALC", Value::Char(""));
  }
}

TEST_F(CalculatorTest, TabInsideTheCalculatorDoesNothing) {
  Type("1");
  Keys({key::kTab});
  Type("+1");
  Keys({key::kF10});
  Stage([&] {
    EXPECT_EQ(Text(kY, kX, 4), "1+1 ");
    EXPECT_EQ(Result(), "2");
  });
  // A single Esc ends the call, so the Tab did not open a second calculator inside the first.
  Keys({key::kEsc});
  CALCULATOR(*ctx);
  EXPECT_EQ(StrCalc(), "1+1");
}

// Tab reaches the calculator from every wait state: a light-bar menu, a pick
// list, the text editor (whose text then gets the value), a browse.
TEST_F(CalculatorTest, TabOpensItFromMenusPickListsTheEditorAndBrowses) {
  // Queues a visit to the calculator followed by the keys that finish the widget underneath. F8
  // sends the 8 to that widget ahead of the keys in `after`.
  auto open_then = [&](std::vector<int> after) {
    Keys({key::kTab});
    Type("4*2");
    Stage([&] { EXPECT_TRUE(Open()); });
    Keys({key::kF8});
    Keys(after);
    // This runs at once, while the keys above are still only queued. It removes the 4*2 kept from
    // the previous widget, which would otherwise be in the expression when the calculator opens.
    ctx->vars().SetPublic("STR_CALC", Value::Char(""));
  };
  open_then({key::kEnter});
  EXPECT_EQ(con().Menu({{1, 1, "One", {}}, {2, 1, "Two", {}}}, 2), 2) << "8 chooses nothing";
  open_then({key::kEnter});
  EXPECT_EQ(PickList(*ctx, 1, 1, 5, 10, {"a", "b"}, 1), 1);
  open_then({key::kEsc});
  // In overwrite mode the 8 takes the place of the x.
  EXPECT_EQ(ED(*ctx, 7, 14, 17, 64, "xy"), "8y");

  std::vector<std::string> browse_keys;
  ASSERT_TRUE(ctx->areas().Create("t.dbf", {{"N", FieldType::kNumeric, 3, 0}}).ok());
  ASSERT_TRUE(ctx->area().Use("t.dbf").ok());
  ASSERT_TRUE(ctx->area().AppendBlank().ok());
  // No closing key is needed: the browse ends when its user function returns 0 for the 8.
  open_then({});
  BrowseSetup b;
  b.top = 1, b.left = 1, b.bottom = 8, b.right = 30;
  b.columns = {"N"};
  b.user_fn = [&](int mode, int) {
    // Mode 4 is the call made for a key; the other modes return 1 so that the browse goes on until
    // the 8 arrives.
    if (mode == 4) browse_keys.push_back(std::to_string(con().LastKey()));
    return mode == 4 ? 0 : 1;
  };
  Browse(*ctx, b);
  EXPECT_EQ(browse_keys, std::vector<std::string>{"56"}) << "the 8 reaches the browse";
  ctx->area().Close();
}

}  // namespace
}  // namespace velt
