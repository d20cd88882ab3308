/*
 * Pins down how three lookups turn terminal input into the program's integer key codes: terminfo
 * capability names, plain characters, and characters typed with Alt. They return an optional, so
 * an input with no code stays distinct from the negative codes some function keys have. The
 * lookups are called directly, with no console or terminal set up first.
 */
#include "runtime/platform/terminal_keys.h"

#include <gtest/gtest.h>

#include "runtime/console/key_codes.h"

namespace velt {
namespace {

// The digit ending a cursor key's name is its modifier: 3 gives the Alt code, 5 the Ctrl code,
// while kUP2 falls back to plain Up.
TEST(TerminalKeysTest, CapabilitiesOfTheTerminalDescription) {
  struct Case {
    const char* cap;
    int want;
  } cases[] = {
      {"kcuu1", key::kUp},        {"kcud1", key::kDown},     {"kcub1", key::kLeft},
      {"kcuf1", key::kRight},     {"khome", key::kHome},     {"kend", key::kEnd},
      {"kpp", key::kPgUp},        {"knp", key::kPgDn},       {"kich1", key::kIns},
      {"kdch1", key::kDel},       {"ka1", key::kHome},       {"kc3", key::kPgDn},
      {"kent", key::kEnter},      {"kf1", key::kF1},         {"kf2", key::kF2},
      {"kf10", key::kF10},        {"kf11", -40},             {"kf12", -41},
      {"kf13", key::kShiftF1},    {"kf22", -19},             {"kf25", key::kCtrlF1},
      {"kf49", key::kAltF1},      {"kf58", -39},             {"kf60", -47},
      {"kLFT", key::kLeft},       {"kRIT5", key::kCtrlRight}, {"kLFT5", key::kCtrlLeft},
      {"kHOM5", key::kCtrlHome},  {"kEND5", key::kCtrlEnd},  {"kPRV5", key::kCtrlPgUp},
      {"kNXT5", key::kCtrlPgDn},  {"kUP3", key::kAltUp},     {"kDN3", key::kAltDown},
      {"kLFT3", key::kAltLeft},   {"kRIT3", key::kAltRight}, {"kIC3", key::kAltIns},
      {"kUP2", key::kUp},         {"kUP5", 397},             {"kDC5", 403},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribedKeyCode(c.cap), c.want) << c.cap;
  // kf40 lies between the Ctrl keys from kf25 and the Alt keys from kf49, and a bare kf has no
  // number to read.
  for (const char* none : {"kf40", "kf61", "kXYZ5", "kUP9", "kmous", "kf"})
    EXPECT_FALSE(DescribedKeyCode(none).has_value()) << none;
}

TEST(TerminalKeysTest, CharactersAndAltCombinations) {
  EXPECT_EQ(CharKeyCode(U'a'), 'a');
  EXPECT_EQ(CharKeyCode(U'Я'), 0x9F);
  // In CP866 this letter sits apart from the alphabetical runs, so an offset from its neighbours
  // would miss it.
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
