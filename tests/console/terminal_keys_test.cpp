/*
 * Checks the translation of terminal input into the program's own key numbers. Curses key numbers,
 * extended terminfo names, plain characters and characters typed with Alt each have their own
 * function. An input without a counterpart gives an empty result instead of a number, so a caller
 * has to test for it.
 */
#include "runtime/platform/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include "runtime/console/key_codes.h"

namespace velt {
namespace {

// Curses numbers function keys in blocks of twelve per modifier: Shift starts at 13, Ctrl at 25,
// Alt at 49. Thus 22 is 12 + 10, Shift with F10, and 58 is 48 + 10, Alt with F10. A shifted arrow
// counts as the plain arrow.
TEST(TerminalKeysTest, FunctionAndCursorKeys) {
  struct Case {
    int curses;
    int want;
  } cases[] = {
      {KEY_UP, key::kUp},
      {KEY_DOWN, key::kDown},
      {KEY_LEFT, key::kLeft},
      {KEY_RIGHT, key::kRight},
      {KEY_HOME, key::kHome},
      {KEY_END, key::kEnd},
      {KEY_PPAGE, key::kPgUp},
      {KEY_NPAGE, key::kPgDn},
      {KEY_IC, key::kIns},
      {KEY_DC, key::kDel},
      {KEY_BACKSPACE, key::kBackspace},
      {KEY_ENTER, key::kEnter},
      {KEY_F(1), key::kF1},
      {KEY_F(2), key::kF2},
      {KEY_F(10), key::kF10},
      {KEY_F(13), key::kShiftF1},
      {KEY_F(22), -19},
      {KEY_F(25), key::kCtrlF1},
      {KEY_F(49), key::kAltF1},
      {KEY_F(58), -39},
      {KEY_F(11), -40},
      {KEY_SLEFT, key::kLeft},
  };
  for (const Case& c : cases) EXPECT_EQ(CursesKeyCode(c.curses), c.want) << c.curses;
  // 40 lies in the block from 37 to 48, between those of Ctrl and Alt.
  EXPECT_FALSE(CursesKeyCode(KEY_F(40)).has_value());
}

// The digit ending the name is the modifier: 2 for Shift, 3 for Alt, 5 for Ctrl. Shift is dropped,
// so "kUP2" is plain Up.
TEST(TerminalKeysTest, CtrlAndAltFormsOfCursorKeys) {
  EXPECT_EQ(ExtendedKeyCode("kRIT5"), key::kCtrlRight);
  EXPECT_EQ(ExtendedKeyCode("kLFT5"), key::kCtrlLeft);
  EXPECT_EQ(ExtendedKeyCode("kHOM5"), key::kCtrlHome);
  EXPECT_EQ(ExtendedKeyCode("kEND5"), key::kCtrlEnd);
  EXPECT_EQ(ExtendedKeyCode("kPRV5"), key::kCtrlPgUp);
  EXPECT_EQ(ExtendedKeyCode("kNXT5"), key::kCtrlPgDn);
  EXPECT_EQ(ExtendedKeyCode("kUP3"), key::kAltUp);
  EXPECT_EQ(ExtendedKeyCode("kDN3"), key::kAltDown);
  EXPECT_EQ(ExtendedKeyCode("kLFT3"), key::kAltLeft);
  EXPECT_EQ(ExtendedKeyCode("kRIT3"), key::kAltRight);
  EXPECT_EQ(ExtendedKeyCode("kIC3"), key::kAltIns);
  EXPECT_EQ(ExtendedKeyCode("kUP2"), key::kUp);
  EXPECT_FALSE(ExtendedKeyCode("kXYZ5").has_value());
}

// Letters return their CP866 code, and control codes become the matching keys.
TEST(TerminalKeysTest, CharactersAndAltCombinations) {
  EXPECT_EQ(CharKeyCode(U'a'), 'a');
  EXPECT_EQ(CharKeyCode(U'Я'), 0x9F);
  EXPECT_EQ(CharKeyCode(U'ё'), 0xF1);
  EXPECT_EQ(CharKeyCode(U'\r'), key::kEnter);
  EXPECT_EQ(CharKeyCode(0x17), key::kCtrlW);
  EXPECT_EQ(CharKeyCode(0x7F), key::kBackspace);
  EXPECT_FALSE(CharKeyCode(U'€').has_value());  // no CP866 code: ignored
  EXPECT_FALSE(CharKeyCode(U'►').has_value());  // a glyph, not a key
  EXPECT_EQ(AltKeyCode(U'x'), key::kAltX);
  EXPECT_EQ(AltKeyCode(U'I'), key::kAltI);
  EXPECT_EQ(AltKeyCode(U'ш'), key::kAltI);  // the same key on the Russian layout
  EXPECT_EQ(AltKeyCode(U'\r'), key::kAltEnter);
  EXPECT_EQ(AltKeyCode(U'1'), 376);
  EXPECT_FALSE(AltKeyCode(U'[').has_value());
}

}  // namespace
}  // namespace velt
