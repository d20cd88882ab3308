// The memo editor driven by scripted keys through its user-function protocol.
#include "runtime/widgets/memo_edit.h"

#include "runtime/console/key_codes.h"
#include "runtime/widgets/get_read.h"
#include "tests/widgets/widget_fixture.h"

namespace velt {
namespace {

// One call of the user function as the tests compare it. Lines count from 1 and columns from 0,
// and `key` is 0 in modes other than 1 and 2.
struct Call {
  int mode, line, col, key;
  friend bool operator==(const Call&, const Call&) = default;
};
// Lets a failed comparison print the four numbers of a call.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.mode << ", " << c.line << ", " << c.col << ", " << c.key << "}";
}

class MemoEditTest : public WidgetTest {
 protected:
  MemoEditSetup Editor(std::string text) {
    MemoEditSetup s;
    s.text = std::move(text);
    s.top = 5, s.left = 10, s.bottom = 8, s.right = 29;  // 4 rows of 20 columns
    return s;
  }
  // Logs every call; `answer` gives the return code.
  void Logging(MemoEditSetup& s, std::function<int(const Call&)> answer) {
    // The key is read in modes 1 and 2 alone; in the others LastKey() could still hold an earlier
    // key and make the log depend on it. The lambda keeps its own copy of `answer` but points at
    // the fixture, whose `calls` it fills.
    s.user_fn = [this, answer](int mode, int line, int col) {
      Call c{mode, line, col, mode == 1 || mode == 2 ? con().LastKey() : 0};
      calls.push_back(c);
      return answer(c);
    };
  }
  std::vector<Call> calls;
};

TEST_F(MemoEditTest, WithoutUserFunctionEscAbandonsAndCtrlWSaves) {
  Keys({'X', key::kEsc});
  EXPECT_EQ(MemoEdit(*ctx, Editor("abc")), "abc");
  // End puts the cursor after "abc", so X is appended; Enter then makes a hard break, stored as CR
  // LF.
  Keys({key::kEnd, 'X', key::kEnter, 'y', key::kCtrlW});
  EXPECT_EQ(MemoEdit(*ctx, Editor("abc")), "abcX\r\ny");
}

TEST_F(MemoEditTest, StartConversationIdleAndKeysPassedOn) {
  // Like the text editor: at start it switches word wrap off (34), then lets
  // the editor start; F5 (not an editor key) arrives in mode 2 after a change
  // and 23 ends the edit keeping the text.
  MemoEditSetup s = Editor("line one\r\nline two");
  s.line_length = 255;
  int init = 0;
  Logging(s, [&](const Call& c) {
    // A non-zero answer in mode 3 makes the editor ask again, so 34 is given once and 0 ends the
    // start conversation. Answering 34 each time would never let it finish.
    if (c.mode == 3) return ++init == 1 ? 34 : 0;
    if (c.mode == 0) return 0;
    if (c.key == key::kF5) return 23;
    return 0;
  });
  Keys({key::kDown, key::kEnd, '!', key::kF5});
  std::string out = MemoEdit(*ctx, s);
  EXPECT_EQ(out, "line one\r\nline two!");
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], (Call{3, 1, 0, 0}));
  EXPECT_EQ(calls[1], (Call{3, 1, 0, 0}));
  // "line two" has 8 characters: End stops at column 8 and the typed '!' moves the cursor to 9.
  EXPECT_EQ(calls.back(), (Call{2, 2, 9, key::kF5}));
  // Between the two start calls and the final F5 there may be only idle calls, in whatever number:
  // Down, End and '!' are the editor's own keys and are not reported.
  for (std::size_t i = 2; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].mode, 0);
}

TEST_F(MemoEditTest, UnchangedTextGivesModeOneAndEscByDefaultAbandons) {
  MemoEditSetup s = Editor("abc");
  Logging(s, [](const Call&) { return 0; });
  Keys({key::kF7, key::kRight, 'Z', key::kEsc});
  EXPECT_EQ(MemoEdit(*ctx, s), "abc");
  std::vector<Call> keyed;
  for (const Call& c : calls)
    if (c.mode == 1 || c.mode == 2) keyed.push_back(c);
  ASSERT_EQ(keyed.size(), 2u);
  // F7 comes before any change, hence mode 1 at column 0. Right and Z then move to column 2, and
  // Esc arrives in mode 2. The answer 0 leaves Esc its default action, so the Z is lost.
  EXPECT_EQ(keyed[0], (Call{1, 1, 0, key::kF7}));
  EXPECT_EQ(keyed[1], (Call{2, 1, 2, key::kEsc}));
}

TEST_F(MemoEditTest, ReturnCodesActOnTheEditor) {
  // 22 toggles the shared insert mode, 32 ignores the key, 27 abandons.
  MemoEditSetup s = Editor("abc");
  Logging(s, [](const Call& c) {
    if (c.key == key::kIns) return 22;
    if (c.key == key::kCtrlY) return 32;  // would delete the line
    if (c.key == key::kF10) return 23;
    return 0;
  });
  EXPECT_FALSE(ReadInsert(*ctx));
  Keys({key::kIns, 'Q', key::kCtrlY, key::kF10});
  // Q stands before "abc" because 22 switched insert on; in overwrite mode the result would be
  // "Qbc".
  EXPECT_EQ(MemoEdit(*ctx, s), "Qabc");
  EXPECT_TRUE(ReadInsert(*ctx));
}

TEST_F(MemoEditTest, WordWrapIsOnAtStartAndUsesSoftBreaks) {
  MemoEditSetup s = Editor("");
  s.line_length = 10;
  Keys({});
  for (char c : std::string("hello wonderful")) Keys({c});
  Keys({key::kCtrlW});
  // "hello wond" fills the 10 columns, so the next letter moves the whole word down. The blank
  // stays at the end of the first line, before the soft break.
  EXPECT_EQ(MemoEdit(*ctx, s), "hello \x8D\nwonderful");
}

TEST_F(MemoEditTest, ResumesAtTheGivenPositionAndShowsTheCursorThere) {
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "line " + std::to_string(i) + "\r\n";
  MemoEditSetup s = Editor(text);
  s.start_line = 10, s.start_col = 3, s.window_row = 2, s.window_col = 3;
  Logging(s, [](const Call& c) { return c.key == key::kF2 ? 23 : 0; });
  Check([&] {
    EXPECT_EQ(Text(5, 10, 7), "line 8 ");  // 10 - 2 = line 8 on the first row
    EXPECT_EQ(con().Row(), 7);
    EXPECT_EQ(con().Col(), 13);
  });
  Keys({key::kF2});
  MemoEdit(*ctx, s);
  EXPECT_EQ(calls.back(), (Call{1, 10, 3, key::kF2}));
}

TEST_F(MemoEditTest, UserFunctionByName) {
  int seen = 0;
  // Registered in capitals but named "CalcFunc" in the setup: the look-up must ignore case.
  ctx->functions().Register("CALCFUNC", [&](Context&, Args a) {
    ++seen;
    EXPECT_EQ(a.size(), 3u);
    return Value::Int(a[0].num() == 1 ? 23 : 0);
  });
  MemoEditSetup s = Editor("2+2");
  s.user_function = "CalcFunc";
  Keys({key::kF10});
  EXPECT_EQ(MemoEdit(*ctx, s), "2+2");
  // At least one start call, answered with 0, and the F10 call in mode 1, answered with 23.
  EXPECT_GE(seen, 2);
}

}  // namespace
}  // namespace velt
