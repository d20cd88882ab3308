// Lines, breaks and word wrap of the memo editor's text.
#include "runtime/widgets/memo_text.h"

#include <gtest/gtest.h>

namespace velt {
namespace {

TEST(MemoText, HardAndSoftBreaksSurviveTheRoundTrip) {
  const std::string text = "one\r\ntwo \x8D\nthree\r\n";
  MemoText t(text);
  ASSERT_EQ(t.line_count(), 4);
  EXPECT_FALSE(t.line(0).soft);
  EXPECT_TRUE(t.line(1).soft);
  EXPECT_EQ(t.line(3).text, "");
  EXPECT_EQ(t.ToString(), text);
  // A lone line feed reads as a hard break and is written as one.
  EXPECT_EQ(MemoText("a\nb").ToString(), "a\r\nb");
}

TEST(MemoText, TypingPastTheLineLengthWrapsAtTheLastBlank) {
  MemoText t;
  t.set_wrap(10);
  for (char c : std::string("hello wonderful")) t.Type(static_cast<unsigned char>(c), true);
  EXPECT_EQ(t.ToString(), "hello \x8D\nwonderful");
  EXPECT_EQ(t.li(), 1);
  EXPECT_EQ(t.ci(), 9);
  // Deleting the break pulls the word back when it fits.
  t.SetCursor(0, 0);
  for (int i = 0; i < 6; ++i) t.Delete();
  EXPECT_EQ(t.ToString(), "wonderful");
}

TEST(MemoText, AWordLongerThanTheLineIsCut) {
  MemoText t;
  t.set_wrap(4);
  for (char c : std::string("abcdefghij")) t.Type(static_cast<unsigned char>(c), true);
  EXPECT_EQ(t.ToString(), "abcd\x8D\nefgh\x8D\nij");
}

TEST(MemoText, WithoutWrapLinesGrowAndEnterSplits) {
  MemoText t("abcdef");
  t.SetCursor(0, 3);
  t.NewLine();
  EXPECT_EQ(t.ToString(), "abc\r\ndef");
  t.Backspace();  // at column 0: joins the lines again
  EXPECT_EQ(t.ToString(), "abcdef");
  EXPECT_EQ(t.ci(), 3);
  t.SetCursor(0, 8);  // past the end: typing pads with blanks
  t.Type('x', false);
  EXPECT_EQ(t.ToString(), "abcdef  x");
}

TEST(MemoText, OverwriteDeleteLineAndWords) {
  MemoText t("alpha beta\r\ngamma");
  t.SetCursor(0, 0);
  t.Type('A', false);
  EXPECT_EQ(t.line(0).text, "Alpha beta");
  t.DeleteWordRight();
  EXPECT_EQ(t.line(0).text, "Abeta");
  t.DeleteLine();
  EXPECT_EQ(t.ToString(), "gamma");
  t.DeleteLine();
  EXPECT_EQ(t.ToString(), "");
}

}  // namespace
}  // namespace velt
