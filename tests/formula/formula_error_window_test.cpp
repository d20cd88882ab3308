/*
 * Runs a failing formula against the headless screen and checks the error window drawn for it. The
 * window waits for a key, so a checkpoint queued beforehand copies its rows and colours while it
 * is open, and a queued space then closes it. The tests compare that copy with the formula text,
 * the reported position and the caret.
 */
#include <gtest/gtest.h>

#include <string>

#include "formula/formula_error_sink.h"
#include "runtime/console/console.h"
#include "runtime/platform/cp866.h"
#include "tests/formula/formula_fixture.h"

namespace velt {
namespace {

class FormulaErrorWindowTest : public ::testing::Test, public FormulaContext {
 protected:
  FormulaErrorWindowTest() {
    // Replaces the recording sink that the base constructor installed, so errors are drawn on the
    // screen.
    engine().set_error_sink(&window_);
    ctx().vars().SetPublic("Y_SRM", Value::Int(12));
    ctx().vars().SetPublic("X_SRM", Value::Int(39));
    ctx().vars().SetPublic("CW", Value::Char("W+/R"));
    ctx().vars().SetPublic("CL", Value::Char("GR+/R"));
    ctx().vars().SetPublic("IBOX", Value::Char(std::string(8, '\xDB') + " "));
  }
  // Evaluates `text` and returns the screen rows 10..15 as shown while the
  // window waits for its key.
  std::vector<std::string> WindowOf(const std::string& text) {
    std::vector<std::string> rows;
    // Checkpoint and key must both be queued before FORMULA runs, because the call returns after
    // the window has closed and its rows are gone.
    screen().PushCheckpoint([&] {
      for (int r = 10; r <= 15; ++r) rows.push_back(screen().RowText(r));
      title_attr_ = screen().AttrAt(10, 31);
      text_attr_ = screen().AttrAt(12, 3);
      shadow_attr_ = screen().AttrAt(15, 40);
    });
    screen().PushKey(' ');
    engine().FORMULA(text);
    return rows;
  }

  ConsoleFormulaErrorSink window_;
  uint8_t title_attr_ = 0, text_attr_ = 0, shadow_attr_ = 0;
};

TEST_F(FormulaErrorWindowTest, ShowsTheFormulaWithACaretUnderThePosition) {
  const std::string before = screen().RowText(12);
  const std::vector<std::string> rows = WindowOf("1+LOG(0)");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].substr(31, 17), FormulaErrorTitle());
  EXPECT_EQ(static_cast<unsigned char>(rows[0][2]), 0xDB);
  EXPECT_EQ(rows[1].substr(21, FormulaErrorMessage().size() + 2),
            std::string(FormulaErrorMessage()) + "8 ");
  EXPECT_EQ(rows[2].substr(3, 9), "1+LOG(0) ");
  EXPECT_EQ(rows[3].substr(9, 3), " ^ ");  // column 2 + 8
  EXPECT_EQ(title_attr_, ParseColor("GR+/R").standard);
  EXPECT_EQ(text_attr_, ParseColor("W+/R").standard);
  EXPECT_EQ(shadow_attr_, 0x07);
  // The key closed the window and the screen is back.
  ctx().console().Refresh();
  EXPECT_EQ(screen().RowText(12), before);
  EXPECT_TRUE(TokenError());
}

TEST_F(FormulaErrorWindowTest, ShowsSeventyTwoCharactersAndKeepsTheCaretUnderTheLast) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "1+";  // 80 characters, the operand missing at the end
  const std::vector<std::string> rows = WindowOf(text);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[2].substr(3, 72), text.substr(0, 72));
  EXPECT_EQ(rows[2][75], ' ');
  EXPECT_EQ(rows[1].substr(21 + FormulaErrorMessage().size(), 3), "80 ");
  // Text starts at column 3, so position p has its caret at column 2 + p. Position 80 would give
  // column 82; the caret stays at 2 + 72 = 74, while the number above still says 80.
  EXPECT_EQ(rows[3][74], '^');
}

}  // namespace
}  // namespace velt
