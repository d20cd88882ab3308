/*
 * Checks how colour strings turn into attribute bytes and how the console draws on its screen of
 * 25 rows by 80 columns. Most tests build their own ConsoleFixture, draw through its console, then
 * read back text, attributes or single cells. Drawing calls leave a position and a current colour
 * behind for the calls after them, so the order of the calls within a test matters.
 */
#include <gtest/gtest.h>

#include "runtime/console/color_pairs.h"
#include "runtime/platform/cp866.h"
#include "tests/console/console_fixture.h"

namespace velt {
namespace {

TEST(ColorStringTest, PairsLettersAndFlags) {
  struct Case {
    const char* text;
    uint8_t standard, enhanced, unselected;
  } cases[] = {
      {"w/n", 0x07, 0x70, 0x70},
      {"w+/b,n/w,,,n/w", 0x1F, 0x70, 0x70},
      {"W+/BG+,GR+/N,,,GR+/BG+", 0x3F, 0x0E, 0x3E},  // "+" on either side brightens the letters
      {"w/rb,gr+/gr", 0x57, 0x6E, 0x70},
      {"w/r*", 0xC7, 0x70, 0x70},
      {"n/w+", 0x78, 0x70, 0x70},
      {"gb/rg", 0x63, 0x70, 0x70},  // letters in either order
      {"x/b", 0x11, 0x70, 0x70},    // blank: foreground as background
      {"i", 0x70, 0x70, 0x70},
      {"w", 0x07, 0x70, 0x70},
  };
  // In each byte the low half is the letters and the high half the background: "w+/b" gives 0x1F,
  // letters 7 plus 8 for the brightness on background 1. "*" adds 0x80, so "w/r*" is 0xC7. The
  // unselected pair is the fifth of the list, and a pair left out here comes out as 0x70.
  for (const Case& c : cases) {
    ColorPairs s = ParseColor(c.text);
    EXPECT_EQ(s.standard, c.standard) << c.text;
    EXPECT_EQ(s.enhanced, c.enhanced) << c.text;
    EXPECT_EQ(s.unselected, c.unselected) << c.text;
  }
}

TEST(ColorStringTest, EmptyAndMissingPairsKeepTheOldValue) {
  ColorPairs base = ParseColor("w/b,gr+/r,,,b/w");
  // The blank before the comma leaves standard at 0x17, "n/g" replaces enhanced 0x4E by 0x20, and
  // the absent fifth pair stays 0x71.
  ColorPairs s = ParseColor(",n/g", base);
  EXPECT_EQ(s.standard, 0x17);
  EXPECT_EQ(s.enhanced, 0x20);
  EXPECT_EQ(s.unselected, 0x71);
}

TEST(ColorStringTest, SetColorReturnsATextThatRestoresEveryPair) {
  ConsoleFixture f;
  f.console->SetColor("w+/b,gr+/r,,,b/w");
  std::string old = f.console->SetColor("n/w");
  // The returned text describes the colours before the call. All five positions are written out,
  // the two never given as N/N, so passing it back leaves no pair at the value set in between.
  EXPECT_EQ(old, "W+/B,GR+/R,N/N,N/N,B/W");
  f.console->SetColor("r/g,g/r,,,r/r");
  f.console->SetColor(old);
  EXPECT_EQ(f.console->color().standard, 0x1F);
  EXPECT_EQ(f.console->color().enhanced, 0x4E);
  EXPECT_EQ(f.console->color().unselected, 0x71);
  EXPECT_EQ(ColorPairText(0x8F), "W+/N*");
}

TEST(ScreenTest, SayPlacesValuesAndMovesThePosition) {
  ConsoleFixture f;
  f.console->SetColor("w+/b");
  f.console->Say(3, 5, Value::Char("Итого:"_cp));
  // The six characters of the label start in column 5 and leave the position at 11; the number, 8
  // wide, then moves it to 19.
  EXPECT_EQ(f.console->Col(), 11);
  f.console->Say(3, f.console->Col(), Value::Num(12.5, 8, 2));
  EXPECT_EQ(f.console->Col(), 19);
  f.console->Say(4, 0, Value::DateV(Date::FromYmd(1996, 3, 7)));
  f.console->Say(5, 0, Value::Num(1234.567, 10, 3), "9999.99");
  f.console->Say(6, 0, Value::Bool(true));
  EXPECT_EQ(f.Text(3, 0, 20), "     Итого:   12.50 "_cp);
  EXPECT_EQ(f.Row(4).substr(0, 8), "07.03.96");
  EXPECT_EQ(f.Row(5).substr(0, 7), "1234.57");
  EXPECT_EQ(f.Row(6).substr(0, 1), "T");
  EXPECT_EQ(f.Attr(3, 5), 0x1F);
  EXPECT_EQ(f.Attr(3, 4), 0x07);
}

TEST(ScreenTest, WritesAreClippedAtTheScreenEdge) {
  ConsoleFixture f;
  f.console->Write(0, 78, "abcd");
  f.console->Write(25, 0, "x");
  f.console->Write(1, -2, "xyz");
  EXPECT_EQ(f.console->At(0, 79).ch, 'b');
  EXPECT_EQ(f.console->At(1, 0).ch, 'z');
  // The position counts the clipped characters too: -2 plus three characters is 1, although only
  // "z" was drawn.
  EXPECT_EQ(f.console->Col(), 1);
}

TEST(ScreenTest, BoxFrameFillAndGlyphs) {
  ConsoleFixture f;
  f.console->Write(2, 2, "xxxxxx");
  // The frame characters run clockwise from the top left corner, and the ninth fills the inside.
  // Six x's were written from column 2, so the one in column 7 lies outside the box and survives.
  f.console->DrawBox(1, 1, 3, 6, "╔═╗║╝═╚║ "_cp);
  EXPECT_EQ(f.Text(1, 0, 8), " ╔════╗ "_cp);
  EXPECT_EQ(f.Text(2, 0, 8), " ║    ║x"_cp);
  EXPECT_EQ(f.Text(3, 0, 8), " ╚════╝ "_cp);
  // Eight characters: the inside stays.
  f.console->Write(2, 2, "xxxx");
  f.console->DrawBox(1, 1, 3, 6, "████████"_cp);
  EXPECT_EQ(f.Text(2, 0, 8), " █xxxx█x"_cp);
  f.console->Write(0, 0, "\x10"_cp);
  // Row gives UTF-8, where this glyph takes three bytes, hence the length of 3; Text gives one
  // CP866 byte per column.
  EXPECT_EQ(f.Row(0).substr(0, 3), "►");
}

TEST(ScreenTest, RestoringARegionRestoresTheOldAttributes) {
  ConsoleFixture f;
  f.console->SetColor("w+/b");
  f.console->Write(10, 10, "old text");
  std::string image = f.console->SaveRect(9, 9, 11, 20);
  // Three rows of twelve columns, both edges included, with two bytes per cell for character and
  // attribute.
  EXPECT_EQ(image.size(), 3u * 12u * 2u);
  f.console->SetColor("n/w");
  f.console->ClearRect(0, 0, 24, 79);
  f.console->Write(10, 10, "new");
  f.console->SetAttrRect(9, 9, 11, 20, 0x07);
  f.console->RestoreRect(9, 9, 11, 20, image);
  EXPECT_EQ(f.Row(10).substr(10, 8), "old text");
  EXPECT_EQ(f.Attr(10, 10), 0x1F);
  EXPECT_EQ(f.Attr(9, 9), 0x07);   // the blank it saved kept its own colour
  EXPECT_EQ(f.Attr(12, 9), 0x70);  // outside the rectangle: untouched
}

TEST(ScreenTest, ShadowRewritesAttributesOnly) {
  ConsoleFixture f;
  f.console->SetColor("w/r");
  f.console->Write(5, 5, "abc");
  f.console->SetAttrRect(5, 6, 30, 100, 0x07);  // beyond the screen: clipped
  EXPECT_EQ(f.Attr(5, 5), 0x47);
  EXPECT_EQ(f.Attr(5, 6), 0x07);
  EXPECT_EQ(f.console->At(5, 6).ch, 'b');
}

TEST(ScreenTest, WholeScreenSlotHoldsOneScreenAndTheCursor) {
  ConsoleFixture f;
  f.console->Write(0, 0, "first");
  f.console->SetPos(7, 8);
  f.console->SaveScreen();
  f.console->Clear();
  f.console->Write(0, 0, "second");
  f.console->RestoreScreen();
  // Five letters and a blank: the "d" of "second" must be gone from column 5 as well.
  EXPECT_EQ(f.Row(0).substr(0, 6), "first ");
  EXPECT_EQ(f.console->Row(), 7);
  EXPECT_EQ(f.console->Col(), 8);
  EXPECT_FALSE(f.console->HasSavedScreen());
  f.console->Write(0, 0, "third");
  f.console->RestoreScreen();  // empty slot: nothing happens
  EXPECT_EQ(f.Row(0).substr(0, 5), "third");
}

TEST(ScreenTest, QOutWrapsAndScrolls) {
  ConsoleFixture f;
  f.console->SetPos(24, 0);
  f.console->QQOut("bottom");
  // QOut starts a new line before its text, unlike QQOut. From row 24 that scrolls the screen, so
  // "bottom" moves up to row 23.
  f.console->QOut("next");
  EXPECT_EQ(f.Row(23).substr(0, 6), "bottom");
  EXPECT_EQ(f.Row(24).substr(0, 4), "next");
  EXPECT_EQ(f.console->Col(), 4);
}

TEST(ScreenTest, ScrollMovesRowsAndBlanksTheRest) {
  ConsoleFixture f;
  for (int r = 0; r < 4; ++r) f.console->Write(r, 0, std::string(1, static_cast<char>('a' + r)));
  // A positive count moves rows up, a negative one down: a, b, c, d become b, c, d, blank, and
  // then -2 gives blank, blank, b, c.
  f.console->Scroll(0, 0, 3, 10, 1);
  EXPECT_EQ(f.console->At(0, 0).ch, 'b');
  EXPECT_EQ(f.console->At(3, 0).ch, ' ');
  f.console->Scroll(0, 0, 3, 10, -2);
  EXPECT_EQ(f.console->At(2, 0).ch, 'b');
  EXPECT_EQ(f.console->At(1, 0).ch, ' ');
}

}  // namespace
}  // namespace velt
