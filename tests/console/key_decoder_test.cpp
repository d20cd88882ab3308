/*
 * Feeds raw terminal bytes to a KeyDecoder and compares the key codes and mouse reports it returns
 * with tables of expected values. Feed adds bytes and Next takes out one input at a time; its
 * argument tells whether the wait that follows an Esc is over. With false an unfinished sequence
 * stays held, with true it is settled at once, as a key or as nothing. Most cases go through the
 * Keys helpers, which pass true, while the tests of input in pieces call Next(false) between
 * feeds. Bytes held by a decoder carry over to its next Feed, so cases that must not affect each
 * other use a new decoder.
 */
#include "runtime/platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/console/key_codes.h"

namespace velt {
namespace {

// Every key the bytes give, the Esc wait over at the end.
std::vector<int> Keys(KeyDecoder& d, std::string_view bytes) {
  d.Feed(bytes);
  std::vector<int> out;
  // Draining until Next is empty also shows keys that should not be there. A mouse report becomes
  // -1000, which no expected list contains, so it fails the comparison instead of passing as a
  // key.
  while (std::optional<TerminalInput> in = d.Next(true))
    out.push_back(in->kind == TerminalInput::Kind::kKey ? in->key : -1000);
  return out;
}

std::vector<int> Keys(std::string_view bytes) {
  // A new decoder without a terminal description: only the built-in forms apply.
  KeyDecoder d;
  return Keys(d, bytes);
}

constexpr int kShiftF3 = -12, kAltF5 = -34, kShiftF11 = -42;

// The forms of the terminals people use, under any description.
TEST(KeyDecoderTest, TheFormsOfCommonTerminals) {
  // In the xterm forms the number after the semicolon is 1 plus the modifier bits (Shift 1, Alt 2,
  // Ctrl 4), so 1;5A is Ctrl-Up and 1;3A is Alt-Up. Shift with an arrow gives the plain arrow. The
  // rxvt forms put the modifier in the last byte, ^ for Ctrl and $ for Shift, or put a second Esc
  // in front for Alt.
  struct Case {
    const char* terminal;
    const char* bytes;
    int want;
  } cases[] = {
      {"xterm", "\x1b[A", key::kUp},
      {"xterm", "\x1bOB", key::kDown},
      {"xterm", "\x1b[C", key::kRight},
      {"xterm", "\x1bOD", key::kLeft},
      {"xterm", "\x1b[H", key::kHome},
      {"xterm", "\x1b[F", key::kEnd},
      {"xterm", "\x1bOH", key::kHome},
      {"xterm", "\x1bOF", key::kEnd},
      {"xterm", "\x1b[2~", key::kIns},
      {"xterm", "\x1b[3~", key::kDel},
      {"xterm", "\x1b[5~", key::kPgUp},
      {"xterm", "\x1b[6~", key::kPgDn},
      {"xterm", "\x1bOP", key::kF1},
      {"xterm", "\x1bOQ", key::kF2},
      {"xterm", "\x1bOR", key::kF3},
      {"xterm", "\x1bOS", key::kF4},
      {"xterm", "\x1b[15~", key::kF5},
      {"xterm", "\x1b[17~", key::kF6},
      {"xterm", "\x1b[18~", key::kF7},
      {"xterm", "\x1b[19~", key::kF8},
      {"xterm", "\x1b[20~", key::kF9},
      {"xterm", "\x1b[21~", key::kF10},
      {"xterm", "\x1b[23~", -40},
      {"xterm", "\x1b[24~", -41},
      {"xterm", "\x1b[1;5A", 397},
      {"xterm", "\x1b[1;3A", key::kAltUp},
      {"xterm", "\x1b[1;5D", key::kCtrlLeft},
      {"xterm", "\x1b[1;5C", key::kCtrlRight},
      {"xterm", "\x1b[1;3B", key::kAltDown},
      {"xterm", "\x1b[1;5H", key::kCtrlHome},
      {"xterm", "\x1b[1;5F", key::kCtrlEnd},
      {"xterm", "\x1b[1;2A", key::kUp},
      {"xterm", "\x1b[5;5~", key::kCtrlPgUp},
      {"xterm", "\x1b[6;5~", key::kCtrlPgDn},
      {"xterm", "\x1b[2;3~", key::kAltIns},
      {"xterm", "\x1b[3;5~", 403},
      {"xterm", "\x1b[1;5P", key::kCtrlF1},
      {"xterm", "\x1b[1;2P", key::kShiftF1},
      {"xterm", "\x1b[1;3P", key::kAltF1},
      {"xterm", "\x1b[15;3~", kAltF5},
      {"xterm", "\x1b[27;5;119~", key::kCtrlW},
      {"vt220", "\x1b[11~", key::kF1},
      {"vt220", "\x1b[12~", key::kF2},
      {"vt220", "\x1b[13~", key::kF3},
      {"vt220", "\x1b[14~", key::kF4},
      {"vt220", "\x1b[1~", key::kHome},
      {"vt220", "\x1b[4~", key::kEnd},
      {"vt220", "\x1b[25~", kShiftF3},
      {"rxvt", "\x1b[7~", key::kHome},
      {"rxvt", "\x1b[8~", key::kEnd},
      {"rxvt", "\x1b[7^", key::kCtrlHome},
      {"rxvt", "\x1b[8^", key::kCtrlEnd},
      {"rxvt", "\x1b[5^", key::kCtrlPgUp},
      {"rxvt", "\x1b[6^", key::kCtrlPgDn},
      {"rxvt", "\x1b[2^", 402},
      {"rxvt", "\x1b[2$", key::kIns},
      {"rxvt", "\x1b[23$", kShiftF11},
      {"rxvt", "\x1b[11^", key::kCtrlF1},
      {"rxvt", "\x1bOd", key::kCtrlLeft},
      {"rxvt", "\x1bOc", key::kCtrlRight},
      {"rxvt", "\x1bOa", 397},
      {"rxvt", "\x1b[a", key::kUp},
      {"rxvt", "\x1b\x1b[A", key::kAltUp},
      {"rxvt", "\x1b\x1b[11~", key::kAltF1},
      {"rxvt", "\x1b\x1b[2~", key::kAltIns},
      {"linux", "\x1b[[A", key::kF1},
      {"linux", "\x1b[[B", key::kF2},
      {"linux", "\x1b[[C", key::kF3},
      {"linux", "\x1b[[D", key::kF4},
      {"linux", "\x1b[[E", key::kF5},
      {"keypad", "\x1bOM", key::kEnter},
      {"keypad", "\x1bOk", '+'},
      {"keypad", "\x1bOm", '-'},
      {"keypad", "\x1bOp", '0'},
      {"alt", "\x1bx", key::kAltX},
      {"alt",
       "\x1b"
       "\xd1\x88",
       key::kAltI},  // ш, on the key of I
      {"alt", "\x1b\r", key::kAltEnter},
      {"alt", "\x1bO", key::AltOf('O')},
      {"shift-tab", "\x1b[Z", 256 + 15},
      {"utf-8", "\xd1\x8f", 0xEF},  // я
      {"ascii", "\x7f", key::kBackspace},
  };
  // The message starts at bytes + 1 to leave out the Esc, so a failure does not send a live
  // control sequence to the terminal.
  for (const Case& c : cases)
    EXPECT_EQ(Keys(c.bytes), std::vector<int>{c.want}) << c.terminal << " " << c.bytes + 1;
}

// A sequence that names no key goes whole: no Esc, no tail typed; the key
// after it is read as it is.
TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  for (const char* seq : {"\x1b[200~", "\x1b[99~", "\x1b[1;5X", "\x1b[?1;2c", "\x1b[E", "\x1b[G",
                          "\x1b[[Z", "\x1bOZ", "\x1b[>0;95;0c", "\x1b[I", "\x1b[<1;2M"}) {
    // The x sits right behind the sequence: stopping too early would type part of the tail,
    // stopping too late would swallow the x.
    EXPECT_EQ(Keys(std::string(seq) + "x"), std::vector<int>{'x'}) << seq + 1;
    EXPECT_EQ(Keys(std::string(seq) + "\x1b[B"), std::vector<int>{key::kDown}) << seq + 1;
  }
  // Cut off: nothing at all once the wait is over.
  for (const char* seq : {"\x1b[1;5", "\x1b[", "\x1b[[", "\x1b[M!", "\x1b[<0;3"})
    EXPECT_EQ(Keys(seq), std::vector<int>{}) << seq + 1;
  // Ctrl-Space sends NUL, which no key has.
  EXPECT_EQ(Keys(std::string("\0x", 2)), std::vector<int>{'x'});
  // Several keys in one read.
  EXPECT_EQ(Keys("\x1b[1~\x1b[4~\x1b[13~a"),
            (std::vector<int>{key::kHome, key::kEnd, key::kF3, 'a'}));
}

// Esc alone is Esc only after the wait; a sequence arriving in pieces waits
// for its end.
TEST(KeyDecoderTest, EscAndSequencesInPieces) {
  // One decoder serves the whole test, since what it keeps between feeds is the subject. The three
  // pieces join to Esc [1~, which is Home.
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_FALSE(d.Next(false).has_value());
  EXPECT_TRUE(d.holding());
  d.Feed("[1");
  EXPECT_FALSE(d.Next(false).has_value());
  d.Feed("~");
  std::optional<TerminalInput> in = d.Next(false);
  ASSERT_TRUE(in.has_value());
  EXPECT_EQ(in->key, key::kHome);
  EXPECT_FALSE(d.holding());

  EXPECT_EQ(Keys(d, "\x1b"), std::vector<int>{key::kEsc});
  // Two Escs with nothing after them are two keys, while the same pair before [A is Alt-Up.
  EXPECT_EQ(Keys(d, "\x1b\x1b"), (std::vector<int>{key::kEsc, key::kEsc}));
  // A Cyrillic letter in two reads.
  d.Feed("\xd1");
  // D1 only opens a two-byte UTF-8 character, so there is no key until 8F completes я, EF in
  // CP866.
  EXPECT_FALSE(d.Next(false).has_value());
  EXPECT_EQ(Keys(d, "\x8f"), std::vector<int>{0xEF});
}

// The terminal description wins: vt100 names F9 as the keypad's ESC O w.
TEST(KeyDecoderTest, TheTerminalDescriptionComesFirst) {
  KeyDecoder d({{"\x1bOw", key::kF9}, {"\x1b[1~", key::kF10}, {"x", 1}});
  EXPECT_EQ(Keys(d, "\x1bOw"), std::vector<int>{key::kF9});
  // Without the description these bytes are Home.
  EXPECT_EQ(Keys(d, "\x1b[1~"), std::vector<int>{key::kF10});
  EXPECT_EQ(Keys(d, "\x1bOx"), std::vector<int>{'8'});  // not described: the keypad
  EXPECT_EQ(Keys(d, "x"), std::vector<int>{'x'});       // only Esc sequences are taken
  // A described sequence still arriving is waited for.
  d.Feed("\x1bO");
  // Esc O alone would be Alt-O once the wait is over, so it must stay held while a longer
  // described sequence can still follow.
  EXPECT_FALSE(d.Next(false).has_value());
  EXPECT_EQ(Keys(d, "w"), std::vector<int>{key::kF9});
}

TEST(KeyDecoderTest, MouseReports) {
  auto one = [](std::string_view bytes) {
    KeyDecoder d;
    d.Feed(bytes);
    std::optional<TerminalInput> in = d.Next(true);
    // One report must give exactly one input, with no bytes left over as typed keys.
    EXPECT_FALSE(d.Next(true).has_value()) << bytes.substr(1);
    // An empty result becomes a default input, so a failed decode shows up in the comparisons
    // below instead of reading an empty optional.
    return in.value_or(TerminalInput{});
  };
  // Reports count columns and rows from 1, the decoder from 0: 11;6 becomes x 10, y 5. In the form
  // with <, a final M is a press and m a release. The older form adds 32 to each value: '+' is 43,
  // so column 11 and x 10.
  struct Case {
    const char* bytes;
    // The motion bit, 32, is taken off the button: 35 gives 3 and 32 gives 0. The wheel codes 64
    // and 65 stay whole.
    int button;
    // A motion report is not a press, although it too ends in M.
    bool press, motion;
    int x, y;
  } cases[] = {
      {"\x1b[<0;11;6M", 0, true, false, 10, 5}, {"\x1b[<0;11;6m", 0, false, false, 10, 5},
      {"\x1b[<2;1;1M", 2, true, false, 0, 0},   {"\x1b[<1;130;40M", 1, true, false, 129, 39},
      {"\x1b[<64;3;3M", 64, true, false, 2, 2}, {"\x1b[<65;3;3M", 65, true, false, 2, 2},
      {"\x1b[<35;5;7M", 3, false, true, 4, 6},  {"\x1b[<32;5;7M", 0, false, true, 4, 6},
      {"\x1b[M +&", 0, true, false, 10, 5},     {"\x1b[M#+&", 3, false, false, 10, 5},
  };
  for (const Case& c : cases) {
    TerminalInput in = one(c.bytes);
    EXPECT_EQ(in.kind, TerminalInput::Kind::kMouse) << c.bytes + 1;
    EXPECT_EQ(in.button, c.button) << c.bytes + 1;
    EXPECT_EQ(in.press, c.press) << c.bytes + 1;
    EXPECT_EQ(in.motion, c.motion) << c.bytes + 1;
    EXPECT_EQ(in.x, c.x) << c.bytes + 1;
    EXPECT_EQ(in.y, c.y) << c.bytes + 1;
  }
}

}  // namespace
}  // namespace velt
