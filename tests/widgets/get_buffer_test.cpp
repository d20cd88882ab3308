// Typing rules of one edit field, without screen or keyboard.
#include "runtime/widgets/get_buffer.h"

#include <gtest/gtest.h>

#include "runtime/platform/cp866.h"

namespace velt {
namespace {

// Default date settings shared by the tests; the date cases below rely on them for day, month,
// two-digit year order.
const DateSettings kDates{};

// Types `keys` into a fresh buffer; '<' is Left, '>' Right, '^' Home,
// '$' End, '\b' Backspace, '~' Del.
GetBuffer Typed(const Value& v, std::string_view picture, std::string_view keys,
                bool insert = false) {
  // The buffer is new for each call, so the first character in `keys` is also the first key the
  // field sees.
  GetBuffer b(v, picture, kDates);
  for (char c : keys) {
    switch (c) {
      case '<':
        b.Left();
        break;
      case '>':
        b.Right();
        break;
      case '^':
        b.Home();
        break;
      case '$':
        b.End();
        break;
      case '\b':
        b.Backspace();
        break;
      case '~':
        b.Delete();
        break;
      default:
        // CP866 Cyrillic letters lie above 127 and would turn negative where char is signed, hence
        // the cast. `insert` matters only here, not for the editing keys.
        b.Type(static_cast<unsigned char>(c), insert);
        break;
    }
  }
  return b;
}

// Also checks that the buffer accepts its content, so callers need to compare only the text.
std::string Str(const GetBuffer& b) {
  bool ok = true;
  Value v = b.Result(&ok);
  EXPECT_TRUE(ok);
  return v.str();
}

double Num(const GetBuffer& b) {
  bool ok = true;
  Value v = b.Result(&ok);
  EXPECT_TRUE(ok);
  return v.num();
}

// Typing at once clears the old text, while a cursor key first turns the same typing into an edit.
// With ">x" the cursor stands on B: overwriting gives AxCDE, inserting shifts B, C and D right and
// gives AxBCD. Results keep the field's width, padded with spaces.
TEST(GetBufferText, FirstKeyReplacesAndMovingFirstKeepsTheRest) {
  struct Case {
    const char* value;
    const char* picture;
    const char* keys;
    bool insert;
    const char* want;
  } cases[] = {
      {"ABCDE", "", "x", false, "x    "},
      {"ABCDE", "", ">x", false, "AxCDE"},
      {"ABCDE", "", ">x", true, "AxBCD"},  // insert drops the last character
      {"ABCDE", "", ">~", false, "ACDE "},
      {"ABCDE", "", ">>\b", false, "ACDE "},
      {"ABCDE", "@!", "abc", false, "ABC  "},
      {"ab-cd", "!!-!!", "wxyz", false, "WX-YZ"},  // the literal is skipped
      {"12345", "99999", "a1", false, "1    "},    // a letter is refused in "9"
  };
  for (const Case& c : cases) {
    GetBuffer b = Typed(Value::Char(c.value), c.picture, c.keys, c.insert);
    EXPECT_EQ(Str(b), c.want) << c.value << " / " << c.picture << " / " << c.keys;
  }
}

TEST(GetBufferText, CyrillicUpperCaseAndFillingLeavesTheField) {
  GetBuffer b = Typed(Value::Char("   "), "@!", "абв"_cp);
  EXPECT_EQ(Str(b), "АБВ"_cp);
  // Three letters fill a field of three; two letters in the same width, below, do not.
  EXPECT_TRUE(b.filled());
  GetBuffer partial = Typed(Value::Char("   "), "", "ab");
  EXPECT_FALSE(partial.filled());
}

// The first digit replaces the whole number, so "7" over 123.45 gives 7 and not 723.45. A typed
// point separates the decimals even when the picture has its own, and a minus is accepted under a
// picture of nines.
TEST(GetBufferNumber, TypingDigitsPointAndSign) {
  struct Case {
    Value v;
    const char* picture;
    const char* keys;
    double want;
  } cases[] = {
      {Value::Num(123.45, 8, 2), "", "7", 7},
      {Value::Num(123.45, 8, 2), "", "42.5", 42.5},
      {Value::Num(0, 5, 0), "####", "12", 12},
      {Value::Num(0, 7, 2), "9999.99", "3.14", 3.14},
      {Value::Num(0, 7, 2), "9999.99", "-2", -2},
      {Value::Num(15, 4, 0), "", ">>>", 15},  // moving only keeps the value
  };
  for (Case& c : cases) {
    GetBuffer b = Typed(c.v, c.picture, c.keys);
    EXPECT_DOUBLE_EQ(Num(b), c.want) << c.picture << " / " << c.keys;
  }
}

TEST(GetBufferNumber, KeepsTheWidthAndDecimalsOfTheValue) {
  GetBuffer b = Typed(Value::Num(0, 12, 2), "", "5");
  bool ok = true;
  Value v = b.Result(&ok);
  EXPECT_EQ(v.width(), 12);
  EXPECT_EQ(v.decimals(), 2);
  // Typing 5 leaves the number right-aligned in its 12 columns with both decimals filled in.
  EXPECT_EQ(b.Display(), "        5.00");
  EXPECT_EQ(GetBuffer(Value::Num(0, 12, 2), "", kDates).text(), "        0.00");
}

// The separators are skipped while typing, so six digits fill 01.05.96. A date is judged as a
// whole by Result: 31 February can be typed but is refused there. A space as the first key clears
// the field, and an empty date is accepted.
TEST(GetBufferDate, TypedDateAndRefusedDate) {
  GetBuffer b = Typed(Value::DateV(Date()), "", "010596");
  bool ok = true;
  Value v = b.Result(&ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(v.date(), Date::FromYmd(1996, 5, 1));
  EXPECT_EQ(b.text(), "01.05.96");

  GetBuffer bad = Typed(Value::DateV(Date()), "", "310296");
  // `ok` is still true from the first case, so the check below shows that Result itself sets it to
  // false.
  bad.Result(&ok);
  EXPECT_FALSE(ok);

  GetBuffer cleared = Typed(Value::DateV(Date::FromYmd(1996, 5, 1)), "", " ");
  Value e = cleared.Result(&ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(e.date().empty());
}

TEST(GetBufferLogical, LettersOfBothAlphabets) {
  bool ok = true;
  EXPECT_TRUE(Typed(Value::Bool(false), "", "y").Result(&ok).log());
  EXPECT_TRUE(Typed(Value::Bool(false), "", "д"_cp).Result(&ok).log());
  EXPECT_FALSE(Typed(Value::Bool(true), "", "н"_cp).Result(&ok).log());
  // Starting from true makes the refusal visible: had "x" been taken as a no, the value would have
  // changed.
  EXPECT_TRUE(Typed(Value::Bool(true), "", "x").Result(&ok).log());  // refused: unchanged
}

}  // namespace
}  // namespace velt
